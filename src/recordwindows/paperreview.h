// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "paper/scanner.h"
#include "paper/sheetreader.h"
#include "records/run.h"
#include "shell/worker.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class CameraCapture;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

// The sheet as read: the straightened page with each answer cell outlined by its mark. A click
// on a cell, or Space on the chosen one, changes its mark; Tab goes from cell to cell, the
// unsure ones first.
class PaperSheetView : public QWidget {
    Q_OBJECT
public:
    explicit PaperSheetView(QWidget* parent = nullptr);
    void show(const QImage& page, std::vector<paper::MarkedCell> cells);
    void clear();
    const std::vector<paper::MarkedCell>& cells() const { return cells_; }
    int chosen() const { return chosen_; }
    void choose(int cell);
    // The next mark of a cell, as a click gives it: right, wrong, empty, right again.
    void turn(int cell);
    // The cells in the order Tab visits them: unsure first, then in the sheet's order.
    std::vector<int> visitOrder() const;
    QRectF placeOf(int cell) const;  // in the view's pixels

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    double scale() const;
    QImage page_;
    std::vector<paper::MarkedCell> cells_;
    int chosen_ = -1;
};

// "かみの プリントを よみこむ": sheets scanned or photographed, read one after another, each
// shown with its marks for the teacher to check and change, its time and its child; a sheet is
// kept only when the teacher presses "のこす", with no cell left unsure.
class PaperReviewWindow : public QWidget {
    Q_OBJECT
public:
    // What the teacher confirmed: the run to keep as a paper run of the child.
    struct Confirmed {
        qint64 child = 0;
        sheetnumber::Number number;
        int seconds = 0;
        std::vector<records::Fact> wrong;  // the problems marked wrong or left empty
    };

    PaperReviewWindow(const std::vector<records::Child>& children, qint64 child,
                      QWidget* parent = nullptr);
    ~PaperReviewWindow() override;

    // Reads every page of the files off the window's thread, showing the first sheet found.
    void read(const QStringList& files);
    // Reads a picture taken by the camera, as a page of its own, off the window's thread.
    void readPicture(const QImage& picture);
    // The camera's window, opened by "カメラで よむ" (one at a time).
    CameraCapture* openCamera();
    // Scans every page the scanner gives (each sheet of its feeder, or the glass) in the
    // scanning process and reads them as it reads files; the end or the fault is said.
    void scan();
    // The scanning process: hyakumasu-scan beside the program.
    QString scanHelper;
    // Empty when the sheet shown was handed on to be kept, else why not.
    QString keep();
    void nextSheet();

    PaperSheetView* view;
    QPushButton* filesButton;   // "ファイルを えらぶ"
    QPushButton* cameraButton;  // "カメラで よむ"
    QPushButton* scanButton;    // "スキャナーで よむ"
    // Beside it when SANE finds several scanners: the one to scan with, remembered.
    QComboBox* scannerBox;
    QProgressBar* scanProgress;
    QPushButton* stopScan;  // "やめる", while scanning
    QLabel* status;         // what is read, and what is wrong with a page
    QLabel* legend;
    QComboBox* childBox;
    QLabel* nameBox;  // the sheet's "なまえ" box as written, beside the child chosen
    QSpinBox* minutes;
    QSpinBox* seconds;
    QPushButton* keepButton;  // "のこす"
    QPushButton* nextButton;  // "つぎの プリント"
    // A page without marks (a sheet printed before them) is read again with its number typed:
    // shown while such a page waits.
    QWidget* numberRow;
    QLabel* numberPage;         // which page waits for its number
    QLineEdit* numberField;     // "ばんごう"
    QPushButton* numberButton;  // "この ばんごうで よむ"
    // Reads the first page waiting for its number as the sheet of the number typed; a wrong
    // number is told in words and nothing is read.
    void readWithNumber();
    // Scanned and camera pages are no file to open again: those without a sheet keep their
    // picture, in grey, for their number, as long as all kept stay within this many bytes
    // (eight A4 pages at 300 dpi); the rest are said to need scanning again.
    qint64 keptPictureBytes = 80'000'000;

signals:
    void confirmed(const PaperReviewWindow::Confirmed& run);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // The scanners are asked for when the window first shows, off its thread.
    void showEvent(QShowEvent* e) override;

private:
    struct Page {
        QString file;
        int page = 0;  // 1 first
        std::optional<paper::MarkedSheet> sheet;
        QImage straight;
        QString error;
        bool picture = false;  // the page's picture was there, only no sheet found in it
        QImage kept;           // a scanned or camera page's picture, kept to read again
    };
    static Page marked(Page page, const QImage& image,
                       const std::optional<sheetnumber::Number>& typed = std::nullopt);
    static Page readPage(const QString& file, int page,
                         const std::optional<sheetnumber::Number>& typed);
    // A picture from no file (the scanner, the camera): read, and kept in grey when it gave no
    // sheet.
    static Page readKept(Page page, const QImage& image,
                         const std::optional<sheetnumber::Number>& typed = std::nullopt);
    void readNext();
    void showNumberRow();
    void scannedPage(const QImage& image);
    void scanEnded();
    void setScanning(bool on);
    void showScanners(const QList<paper::Scanner>& found);
    void listScanners();
    void startScan();
    void arrived(Page page);
    void showFirstWaiting();
    void showNameBox();
    void say();

    Worker worker_{QStringLiteral("paper")};
    std::vector<std::pair<QString, int>> toRead_;  // file and page, in order
    std::size_t nextToRead_ = 0;
    bool reading_ = false;
    std::deque<Page> waiting_;
    std::optional<Page> shown_;
    int keptCount_ = 0;
    QStringList problems_;         // pages that gave no sheet
    std::deque<Page> unnumbered_;  // of those, pictures that may be sheets without marks
    QPointer<CameraCapture> camera_;
    int pictures_ = 0;  // taken by the camera
    paper::ScanJob* scanJob_ = nullptr;
    paper::ScanJob* scannerList_ = nullptr;
    bool scannersKnown_ = false;
    bool scanWaits_ = false;  // for the scanners to be known
    bool scanning_ = false;
    int scanned_ = 0;                          // pages the scan gave
    int scannedPages_ = 0;                     // pages every scan gave, to name them by
    int scanMarking_ = 0;                      // of them, being read
    std::optional<paper::ScanFault> scanEnd_;  // the scan's end, once its pages are read
    QString scanNote_;                         // how the last scan ended
};

Q_DECLARE_METATYPE(PaperReviewWindow::Confirmed)
