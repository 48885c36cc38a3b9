// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/paperreview.h"

#include "paper/pages.h"
#include "recordwindows/cameracapture.h"
#include "recordwindows/spacedlabel.h"
#include "sheets/numberedset.h"
#include "sheets/sheetmarks.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
using paper::Mark;

// Reads pictures of paper sheets from files, a scanner or a camera and lets a person settle the
// marks before a run is confirmed. Pages are read through worker_, and each result reaches the
// window in the second function given to ask(). arrived() puts a read sheet into waiting_ and a
// failed one into the problem lines, and into unnumbered_ if a typed number may still help.
// showFirstWaiting() moves one sheet at a time into shown_; PaperSheetView then holds its marks,
// and keep() takes them from there.
QColor colourOf(Mark m) {
    switch (m) {
        case Mark::Right:
            return QColor(0, 140, 60);
        case Mark::Wrong:
            return QColor(210, 0, 0);
        case Mark::Empty:
            return QColor(120, 120, 120);
        case Mark::Unsure:
            break;
    }
    return QColor(240, 140, 0);
}

// What the scanner did, in words a teacher reads at a glance.
QString scanText(paper::ScanFault f, int pages) {
    // pages matters only to None. Failed leaves the switch for the general sentence at the end,
    // which also serves a value outside the enumeration.
    switch (f) {
        case paper::ScanFault::None:
            return QStringLiteral("スキャナーから %1 まい よみました。").arg(pages);
        case paper::ScanFault::NoScanner:
            return QStringLiteral(
                "スキャナーが みつかりません。でんげんと ケーブルを たしかめてください。");
        case paper::ScanFault::Busy:
            return QStringLiteral(
                "スキャナーは いま ほかで つかわれています。"
                "すこし まってから、もういちど おしてください。");
        case paper::ScanFault::DeviceGone:
            return QStringLiteral(
                "スキャンの とちゅうで スキャナーと つながらなく なりました。"
                "とちゅうの ページは よみこんでいません。");
        case paper::ScanFault::FeederEmpty:
            return QStringLiteral(
                "スキャナーに かみが ありません。かみを いれて、もういちど おしてください。");
        case paper::ScanFault::Jammed:
            return QStringLiteral(
                "スキャナーに かみが つまりました。"
                "かみを とりだして、もういちど おしてください。");
        case paper::ScanFault::Cancelled:
            return QStringLiteral("スキャンを やめました。");
        case paper::ScanFault::Broken:
            return QStringLiteral(
                "スキャンが とちゅうで とまりました。とちゅうの ページは よみこんでいません。");
        case paper::ScanFault::Failed:
            break;
    }
    return QStringLiteral(
        "スキャナーで よめませんでした。スキャナーの がめんを たしかめてください。");
}

// Where a scanned page came from, in the window's list of pages.
constexpr int titleBarRoom = 40;  // what a window manager's frame takes above a window

// Stands in Page::file where a file's page has its path. arrived() compares against it to choose
// its advice, so scanned pages must be given exactly this string.
const QString scannerSource = QStringLiteral("スキャナー");

// The scanner chosen last, by SANE's name for it; none until one is chosen.
QSettings choices() {
    // QSettings can be neither copied nor moved; returning it like this works because C++17 builds
    // the object directly in the caller.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("hyakumasu"),
                     QStringLiteral("choices"));
}
const QString scannerKey = QStringLiteral("paper/scanner");

// Expects one 8-bit channel. Rows are copied one by one because QImage pads each to a multiple of
// four bytes: a row 1001 pixels wide takes 1004 bytes, so one copy of the whole block would slant
// the picture.
QImage imageOf(const cv::Mat& m) {
    QImage out(m.cols, m.rows, QImage::Format_Grayscale8);
    for (int y = 0; y < m.rows; ++y) std::copy_n(m.ptr(y), m.cols, out.scanLine(y));
    return out;
}
}  // namespace

PaperSheetView::PaperSheetView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sheetView"));
    setAccessibleName(QStringLiteral("よみこんだ プリント"));
    // The view needs the keyboard focus for Space and Tab to reach it.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(400, 340);
}

// Takes its own copy of the cells, so what the person changes lives here until keep() reads it.
// The first unsure cell is chosen, or cell 0 if there is none, or -1 for a sheet without cells.
void PaperSheetView::show(const QImage& page, std::vector<paper::MarkedCell> cells) {
    page_ = page;
    cells_ = std::move(cells);
    // Asked only after cells_ is set, since visitOrder() works on the member.
    const auto order = visitOrder();
    chosen_ = order.empty() ? -1 : order.front();
    update();
}

void PaperSheetView::clear() {
    page_ = {};
    cells_.clear();
    chosen_ = -1;
    update();
}

// Unsure cells come first, and the stable partition keeps the sheet's order within both groups.
// Marks of Right, Unsure, Wrong, Unsure give 1, 3, 0, 2. It is worked out anew at each call
// because turn() changes the marks.
std::vector<int> PaperSheetView::visitOrder() const {
    std::vector<int> order(cells_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::stable_partition(order.begin(), order.end(),
                          [this](int i) { return cells_[std::size_t(i)].mark == Mark::Unsure; });
    return order;
}

void PaperSheetView::choose(int cell) {
    if (cell < 0 || cell >= int(cells_.size())) return;
    chosen_ = cell;
    update();
}

// The marks go round from Right to Wrong to Empty and back to Right. Unsure becomes Right at the
// first turn and is not reached again, so each turned cell lowers the count that makes keep()
// refuse.
void PaperSheetView::turn(int cell) {
    if (cell < 0 || cell >= int(cells_.size())) return;
    Mark& m = cells_[std::size_t(cell)].mark;
    m = m == Mark::Right ? Mark::Wrong : m == Mark::Wrong ? Mark::Empty : Mark::Right;
    choose(cell);
    emit changed();
}

// The smaller ratio makes the whole page fit. A page of 1200 by 1600 in a view of 600 by 400 gives
// 0.5 and 0.25, so 0.25 is used. Without a page the answer is 1, which avoids dividing by zero.
double PaperSheetView::scale() const {
    if (page_.isNull()) return 1;
    return std::min(width() / double(page_.width()), height() / double(page_.height()));
}

// Goes from twips to page pixels to view pixels in one factor. There is no offset because
// paintEvent draws the page from the top left corner; moving the page there would need the same
// shift here, or clicks would miss their cells. The index is not checked.
QRectF PaperSheetView::placeOf(int cell) const {
    const QRectF& t = cells_[std::size_t(cell)].cell.place;
    const double s = scale() * paper::pixelsPerTwip;
    return QRectF(t.left() * s, t.top() * s, t.width() * s, t.height() * s);
}

void PaperSheetView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The text size below is measured on cell 0, so a view without cells must stop here.
    if (page_.isNull() || cells_.empty()) return;
    const double s = scale();
    p.drawImage(QRectF(0, 0, page_.width() * s, page_.height() * s), page_);
    QFont small = font();
    // A third of a cell's height, but at least 8 pixels: a cell of 36 gives 12, one of 15 would
    // give 5 and is raised to 8.
    small.setPixelSize(std::max(8, int(placeOf(0).height() / 3)));
    p.setFont(small);
    for (int i = 0; i < int(cells_.size()); ++i) {
        const paper::MarkedCell& c = cells_[std::size_t(i)];
        const QRectF r = placeOf(i);
        p.setPen(QPen(colourOf(c.mark), i == chosen_ ? 3 : 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        // What was read is written only into wrong cells, so that a misread answer can be noticed
        // and turned.
        if (c.mark == Mark::Wrong && !c.read.isEmpty()) {
            p.setPen(colourOf(c.mark));
            p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignTop, c.read);
        }
    }
}

// A click chooses a cell and changes its mark at once, through the same turn() as Space. Clicks
// outside the cells do nothing.
void PaperSheetView::mousePressEvent(QMouseEvent* e) {
    for (int i = 0; i < int(cells_.size()); ++i)
        if (placeOf(i).contains(e->position())) return turn(i);
}

void PaperSheetView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space && chosen_ >= 0) return turn(chosen_);
    QWidget::keyPressEvent(e);
}

// While there are cells, Tab and Shift+Tab walk through them instead of moving to the next widget.
// Without cells the focus moves on as usual.
bool PaperSheetView::focusNextPrevChild(bool next) {
    const auto order = visitOrder();
    if (order.empty()) return QWidget::focusNextPrevChild(next);
    const auto at = std::find(order.begin(), order.end(), chosen_);
    const std::ptrdiff_t i = at == order.end() ? 0 : at - order.begin();
    const std::ptrdiff_t n = std::ptrdiff_t(order.size());
    // Wraps at both ends. In C++ the remainder of a negative number is negative, so n is added
    // before the second remainder: going back from place 0 of 4 gives -1, then 3.
    choose(order[std::size_t(((next ? i + 1 : i - 1) % n + n) % n)]);
    return true;
}

PaperReviewWindow::PaperReviewWindow(const std::vector<records::Child>& children, qint64 child,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("PaperReviewWindow"));
    setWindowTitle(QStringLiteral("かみの プリントを よみこむ"));
    auto* top = new QHBoxLayout;
    filesButton = new QPushButton(QStringLiteral("ファイルを えらぶ"), this);
    filesButton->setObjectName(QStringLiteral("filesButton"));
    status = new SpacedLabel(
        QStringLiteral("スキャンした え（PNG、JPEG、TIFF）か PDF を えらんでください。"), this);
    status->setObjectName(QStringLiteral("status"));
    scanButton = new QPushButton(QStringLiteral("スキャナーで よむ"), this);
    scanButton->setObjectName(QStringLiteral("scanButton"));
    scanProgress = new QProgressBar(this);
    scanProgress->setObjectName(QStringLiteral("scanProgress"));
    scanProgress->setAccessibleName(QStringLiteral("スキャン"));
    // Progress arrives from ScanJob in thousandths and is set without conversion.
    scanProgress->setRange(0, 1000);
    scanProgress->setFixedWidth(scanProgress->fontMetrics().horizontalAdvance(u'0') * 14);
    stopScan = new QPushButton(QStringLiteral("やめる"), this);
    stopScan->setObjectName(QStringLiteral("stopScan"));
    top->addWidget(filesButton);
    cameraButton = new QPushButton(QStringLiteral("カメラで よむ"), this);
    cameraButton->setObjectName(QStringLiteral("cameraButton"));
    top->addWidget(cameraButton);
    top->addWidget(scanButton);
    scannerBox = new QComboBox(this);
    scannerBox->setObjectName(QStringLiteral("scannerBox"));
    scannerBox->setAccessibleName(QStringLiteral("つかう スキャナー"));
    scannerBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    scannerBox->setMaximumWidth(scannerBox->fontMetrics().horizontalAdvance(u'0') * 48);
    scannerBox->hide();
    top->addWidget(scannerBox);
    top->addWidget(scanProgress);
    top->addWidget(stopScan);
    top->addStretch(1);
    scanHelper = paper::scanHelperBesideProgram();
    // Touches the scan button, the scanner box, the files button, the progress bar and the stop
    // button, so all of them must exist by now.
    setScanning(false);
    view = new PaperSheetView(this);
    legend = new QLabel(QStringLiteral("<span style='color:#f08c00'>■ わからない</span>　"
                                       "<span style='color:#008c3c'>■ まる</span>　"
                                       "<span style='color:#d20000'>■ ばつ</span>　"
                                       "<span style='color:#787878'>■ から</span>　"
                                       "クリックか スペースで かえる、Tab で つぎの ます"),
                        this);
    legend->setObjectName(QStringLiteral("legend"));
    auto* bottom = new QHBoxLayout;
    childBox = new QComboBox(this);
    childBox->setObjectName(QStringLiteral("childBox"));
    childBox->setAccessibleName(QStringLiteral("なまえ"));
    for (const records::Child& c : children) childBox->addItem(c.name, c.id);
    // The name as the child wrote it, for the teacher to choose by; never chosen for them.
    nameBox = new QLabel(this);
    nameBox->setObjectName(QStringLiteral("nameBox"));
    nameBox->setAccessibleName(QStringLiteral("プリントに かいた なまえ"));
    // showNameBox() scales the written name to this height, so the row does not change its height
    // from sheet to sheet.
    nameBox->setFixedHeight(3 * nameBox->fontMetrics().height());
    nameBox->hide();
    // An id that is not in the list gives -1, and the box is then left as it was.
    if (const int i = childBox->findData(child); i >= 0) childBox->setCurrentIndex(i);
    minutes = new QSpinBox(this);
    minutes->setObjectName(QStringLiteral("minutes"));
    minutes->setRange(0, 50);
    minutes->setSuffix(QStringLiteral(" ふん"));
    seconds = new QSpinBox(this);
    seconds->setObjectName(QStringLiteral("seconds"));
    seconds->setRange(0, 59);
    seconds->setSuffix(QStringLiteral(" びょう"));
    keepButton = new QPushButton(QStringLiteral("のこす"), this);
    keepButton->setObjectName(QStringLiteral("keepButton"));
    nextButton = new QPushButton(QStringLiteral("つぎの プリント"), this);
    nextButton->setObjectName(QStringLiteral("nextButton"));
    auto* nameLabel = new QLabel(QStringLiteral("なまえ"), this);
    auto* timeLabel = new QLabel(QStringLiteral("じかん"), this);
    bottom->addWidget(nameLabel);
    bottom->addWidget(nameBox);
    bottom->addWidget(childBox, 1);
    bottom->addSpacing(12);
    bottom->addWidget(timeLabel);
    bottom->addWidget(minutes);
    bottom->addWidget(seconds);
    bottom->addSpacing(12);
    bottom->addWidget(keepButton);
    bottom->addWidget(nextButton);
    numberRow = new QWidget(this);
    numberRow->setObjectName(QStringLiteral("numberRow"));
    auto* numbered = new QHBoxLayout(numberRow);
    numbered->setContentsMargins(0, 0, 0, 0);
    numberPage = new SpacedLabel(numberRow);
    numberPage->setObjectName(QStringLiteral("numberPage"));
    auto* numberLabel = new QLabel(QStringLiteral("ばんごう"), numberRow);
    numberField = new QLineEdit(numberRow);
    numberField->setObjectName(QStringLiteral("numberField"));
    numberField->setAccessibleName(QStringLiteral("ばんごう"));
    numberField->setMaxLength(16);
    numberButton = new QPushButton(QStringLiteral("この ばんごうで よむ"), numberRow);
    numberButton->setObjectName(QStringLiteral("numberButton"));
    numbered->addWidget(numberPage, 1);
    numbered->addWidget(numberLabel);
    numbered->addWidget(numberField);
    numbered->addWidget(numberButton);
    numberRow->hide();
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    // A line of its own: what three sources say, and every page that gave no sheet.
    column->addWidget(status);
    column->addWidget(numberRow);
    column->addWidget(view, 1);
    column->addWidget(legend);
    column->addLayout(bottom);
    // Large enough for a sheet to be read at, never taller than the screen it opens on (a
    // school laptop's 768 px), its title bar counted.
    QSize size(960, 780);
    // On a screen with 768 usable pixels in height, 40 go to the title bar and the window opens at
    // 728 instead of 780.
    if (const QScreen* on = screen())
        size = size.boundedTo(on->availableGeometry().size() - QSize(0, titleBarRoom));
    resize(size);
    // These stay off until showFirstWaiting() has a sheet to put in view.
    for (QWidget* w : std::initializer_list<QWidget*>{keepButton, nextButton, minutes, seconds})
        w->setEnabled(false);

    connect(filesButton, &QPushButton::clicked, this, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(
            this, windowTitle(), {},
            QStringLiteral("え と PDF (*.png *.jpg *.jpeg *.tif *.tiff *.pdf)"), nullptr,
            QFileDialog::DontUseNativeDialog);
        if (!files.isEmpty()) read(files);
    });
    connect(cameraButton, &QPushButton::clicked, this, [this] { openCamera(); });
    connect(scanButton, &QPushButton::clicked, this, &PaperReviewWindow::scan);
    // activated comes only from a person's choice, so filling the box in showScanners() does not
    // overwrite the saved scanner.
    connect(scannerBox, &QComboBox::activated, this, [this] {
        QSettings s = choices();
        s.setValue(scannerKey, scannerBox->currentData().toString());
    });
    connect(stopScan, &QPushButton::clicked, this, [this] {
        // The scan is still waiting for the list of scanners, so no process will report its end
        // and it is ended here. Clearing scanWaits_ also keeps startScan() from beginning it when
        // the list arrives.
        if (scanWaits_) {
            scanWaits_ = false;
            scanEnd_ = paper::ScanFault::Cancelled;
            scanEnded();
        }
        if (scanJob_) scanJob_->stop();
        // Off until setScanning() turns it on for the next scan, so the stop is asked for once.
        stopScan->setEnabled(false);
    });
    connect(keepButton, &QPushButton::clicked, this, [this] {
        const QString why = keep();
        if (!why.isEmpty()) status->setText(why);
    });
    connect(nextButton, &QPushButton::clicked, this, &PaperReviewWindow::nextSheet);
    connect(numberButton, &QPushButton::clicked, this, &PaperReviewWindow::readWithNumber);
    connect(numberField, &QLineEdit::returnPressed, this, &PaperReviewWindow::readWithNumber);
}

PaperReviewWindow::~PaperReviewWindow() {
    // Stops the scanning process, if one is under way, before the window's parts go.
    delete scanJob_;
}

// Begins a new batch: pages still to be read, sheets read ahead, problem lines and pages waiting
// for a number are dropped. The sheet in view stays until the person moves on.
void PaperReviewWindow::read(const QStringList& files) {
    toRead_.clear();
    nextToRead_ = 0;
    waiting_.clear();
    problems_.clear();
    unnumbered_.clear();
    showNumberRow();
    // The pages are counted first, off the window's thread too: a PDF may be long.
    worker_.ask(
        this,
        [files] {
            std::vector<std::pair<QString, int>> pages;
            for (const QString& f : files) {
                QString why;
                const auto source = paper::openPages(f, &why);
                // A file that cannot be opened counts as one page, so readPage() meets the error
                // again and it gets a line of its own. A PDF of three pages and one unreadable
                // file make four entries. Pages are numbered from 1 here.
                for (int i = 0; i < (source ? source->count() : 1); ++i)
                    pages.emplace_back(f, i + 1);
            }
            return pages;
        },
        [this](std::vector<std::pair<QString, int>> pages) {
            toRead_ = std::move(pages);
            say();
            readNext();
        });
    status->setText(QStringLiteral("よんでいます…"));
}

PaperReviewWindow::Page PaperReviewWindow::marked(Page page, const QImage& image,
                                                  const std::optional<sheetnumber::Number>& typed) {
    // Both are made anew for each page, so no reader is shared between calls. digits must come
    // first because reader is built on it.
    const paper::DigitReader digits;
    const paper::SheetReader reader(digits);
    paper::Reading r = typed ? reader.read(image, *typed) : reader.read(image);
    page.error = r.error;
    if (r.sheet) {
        // The straightened page is turned into a QImage and the matrix let go, so that a waiting
        // sheet does not hold its page twice.
        page.straight = imageOf(r.sheet->straight);
        r.sheet->straight = cv::Mat();
        page.sheet = std::move(r.sheet);
    }
    return page;
}

CameraCapture* PaperReviewWindow::openCamera() {
    if (!camera_) {
        camera_ = new CameraCapture(this);
        // Closing destroys the camera window, so camera_ has to be null by the next call for the
        // test above to make a new one.
        camera_->setAttribute(Qt::WA_DeleteOnClose);
        connect(camera_, &CameraCapture::taken, this, &PaperReviewWindow::readPicture);
    }
    camera_->show();
    camera_->raise();
    camera_->activateWindow();
    return camera_;
}

void PaperReviewWindow::readPicture(const QImage& picture) {
    // The number tells pictures apart and is not started again by read(). Problem lines are found
    // by page name, so two pictures must not share one.
    const int n = ++pictures_;
    // The camera's pictures are read on the same thread as files, after what is asked before.
    worker_.ask(
        this,
        [picture, n] {
            return readKept(Page{QStringLiteral("カメラ"), n}, picture);
        },
        [this](Page p) { arrived(std::move(p)); });
}

// For pictures that have no file to go back to. If no sheet is found the picture itself is held in
// kept, so that a typed number can be tried on it later.
PaperReviewWindow::Page PaperReviewWindow::readKept(
    Page page, const QImage& image, const std::optional<sheetnumber::Number>& typed) {
    Page out = marked(std::move(page), image, typed);
    if (!out.sheet && !image.isNull()) {
        out.picture = true;
        // Grey takes one byte a pixel where a 32-bit colour picture takes four, which matters
        // because several may be held at once.
        out.kept = image.format() == QImage::Format_Grayscale8
                       ? image
                       : image.convertToFormat(QImage::Format_Grayscale8);
    }
    return out;
}

// Off the window's thread: one page of a file read, by its marks or as the sheet of a typed
// number.
PaperReviewWindow::Page PaperReviewWindow::readPage(
    const QString& file, int page, const std::optional<sheetnumber::Number>& typed) {
    Page out{file, page, std::nullopt, {}, {}, false};
    QString why;
    const auto source = paper::openPages(file, &why);
    const QImage image = source ? source->page(page - 1, &why) : QImage();
    // Without an image picture stays false, so arrived() reports the error and does not ask for a
    // number that could not help.
    if (image.isNull()) {
        out.error = why;
        return out;
    }
    // Pages from a file only note that there was a picture; for a typed number the file is opened
    // again, so kept stays empty.
    out.picture = true;
    return marked(std::move(out), image, typed);
}

void PaperReviewWindow::readNext() {
    // Two sheets read ahead at most: each holds its page.
    if (reading_ || nextToRead_ >= toRead_.size() || waiting_.size() >= 2) return;
    // Lets one page of the files be read at a time. Together with the limit above, it keeps a long
    // PDF from filling the memory with pages.
    reading_ = true;
    const auto [file, page] = toRead_[nextToRead_++];
    worker_.ask(
        this, [file, page] { return readPage(file, page, std::nullopt); },
        [this](Page p) {
            // Cleared first, or no further page would be asked for. arrived() may itself call
            // readNext() when it shows a sheet; the call below then finds reading_ set again and
            // returns.
            reading_ = false;
            arrived(std::move(p));
            readNext();
        });
}

namespace {
// This name is also how readWithNumber() finds a page's line among the problems, so arrived() and
// readWithNumber() must both build their lines from it, followed by a colon and a space.
QString pageName(const QString& file, int page) {
    return QStringLiteral("%1 の %2 ページめ").arg(QFileInfo(file).fileName()).arg(page);
}
}  // namespace

void PaperReviewWindow::scan() {
    if (scanning_) return;
    scanning_ = true;
    // Counts the pages of this scan for its closing sentence, while scannedPages_ goes on over all
    // scans to number the pages.
    scanned_ = 0;
    scanEnd_.reset();
    scanNote_.clear();
    setScanning(true);
    say();
    // Made at the first scan and used again, so that its signals are connected once; connecting at
    // each scan would deliver every page several times.
    if (!scanJob_) {
        scanJob_ = new paper::ScanJob(scanHelper, this);
        scanJob_->setObjectName(QStringLiteral("scanJob"));
        connect(scanJob_, &paper::ScanJob::progress, this, [this](int page, int permille) {
            scanProgress->setValue(permille);
            scanProgress->setFormat(QStringLiteral("%1 まいめ").arg(page));
        });
        connect(scanJob_, &paper::ScanJob::pageScanned, this, &PaperReviewWindow::scannedPage);
        connect(scanJob_, &paper::ScanJob::scanEnded, this, [this](paper::ScanFault fault) {
            // The end is only noted here. scanEnded() acts on it once the pages already delivered
            // have been read.
            scanEnd_ = fault;
            scanEnded();
        });
    }
    // The scanner chosen is one of those found (the one chosen last may be gone), so a scan
    // asked for before they are known waits for them: a moment.
    scanWaits_ = true;
    if (scannersKnown_)
        startScan();
    else
        listScanners();
}

void PaperReviewWindow::startScan() {
    // showScanners() calls this whenever a list arrives, also when nobody has asked for a scan;
    // the flag lets only a waiting one begin, and once.
    if (!scanWaits_) return;
    scanWaits_ = false;
    scanJob_->start(paper::ScanSource::Either,
                    scannerBox->count() > 0 ? scannerBox->currentData().toString() : QString());
}

void PaperReviewWindow::listScanners() {
    // Listing has a ScanJob of its own, apart from the one that scans, so the two do not share
    // signals.
    if (!scannerList_) {
        scannerList_ = new paper::ScanJob(scanHelper, this);
        scannerList_->setObjectName(QStringLiteral("scannerList"));
        connect(scannerList_, &paper::ScanJob::scannersListed, this,
                &PaperReviewWindow::showScanners);
    }
    if (!scannerList_->running()) scannerList_->list();
}

void PaperReviewWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only the first showing asks for the scanners; scannerList_ stays set afterwards, so hiding
    // and showing the window does not search again.
    if (!scannerList_) listScanners();
}

void PaperReviewWindow::showScanners(const QList<paper::Scanner>& found) {
    const QString chosen = choices().value(scannerKey).toString();
    const QSignalBlocker quiet(scannerBox);
    scannerBox->clear();
    for (const paper::Scanner& s : found) {
        // Two of one model are told apart by SANE's names for them.
        const auto same = std::count_if(found.begin(), found.end(), [&s](const paper::Scanner& o) {
            return o.label == s.label;
        });
        // A scanner with a blank label goes by its device name. Two with the same label both get
        // the device name added, so the person can tell them apart.
        QString text = s.label.trimmed().isEmpty() ? s.device : s.label.trimmed();
        if (same > 1) text += QStringLiteral("（%1）").arg(s.device);
        scannerBox->addItem(text, s.device);
    }
    // If the saved scanner was not found, the first in the list stays chosen and the saved choice
    // is left alone, so it is picked again once it is back.
    if (const int i = scannerBox->findData(chosen); i >= 0) scannerBox->setCurrentIndex(i);
    // With a single scanner there is nothing to choose. The hidden box still holds it, and
    // startScan() takes its name from there.
    scannerBox->setVisible(found.size() > 1);
    scannersKnown_ = true;
    // Called last, because a waiting scan takes its scanner from the box just filled.
    startScan();
}

// Each page is read off the window's thread as it comes, in the order it came.
void PaperReviewWindow::scannedPage(const QImage& image) {
    ++scanned_;
    // Raised before the page is handed over and lowered when it comes back, so scanEnded() can
    // tell that pages are still being read.
    ++scanMarking_;
    worker_.ask(
        this,
        [image, n = ++scannedPages_] {
            return readKept(Page{scannerSource, n}, image);
        },
        [this](Page p) {
            // Lowered before scanEnded() is called, or the last page would hold the scan open for
            // good. arrived() comes between them so that the page is already counted in the
            // closing message.
            --scanMarking_;
            arrived(std::move(p));
            scanEnded();
        });
}

// The scan is over once the process has ended and its last page has been read.
void PaperReviewWindow::scanEnded() {
    // Called when the process ends and after each page; whichever comes last finishes the scan. If
    // the process ends while the third page is being read, that call returns here and the page's
    // own call goes on.
    if (!scanEnd_ || scanMarking_ > 0) return;
    scanning_ = false;
    setScanning(false);
    scanNote_ = scanText(*scanEnd_, scanned_);
    scanEnd_.reset();
    say();
}

// Files cannot be chosen during a scan either, since read() clears lists that the scanned pages
// are being added to.
void PaperReviewWindow::setScanning(bool on) {
    scanButton->setEnabled(!on);
    scannerBox->setEnabled(!on);
    filesButton->setEnabled(!on);
    scanProgress->setVisible(on);
    scanProgress->setValue(0);
    scanProgress->setFormat(QStringLiteral("%1 まいめ").arg(1));
    stopScan->setVisible(on);
    stopScan->setEnabled(on);
}

// Every page read for the first time comes through here, whatever its source. It is put away
// first, and shown only if no sheet is in view, so a sheet being corrected is not replaced.
void PaperReviewWindow::arrived(Page page) {
    if (!page.sheet) {
        QString line = pageName(page.file, page.page) + QStringLiteral(": ") + page.error;
        if (!page.kept.isNull()) {
            qint64 held = page.kept.sizeInBytes();
            for (const Page& p : unnumbered_) held += p.kept.sizeInBytes();
            // The first is always kept, however large.
            if (held > keptPictureBytes && held > page.kept.sizeInBytes()) {
                page.kept = {};
                // Keeps the page out of unnumbered_, since there is no longer anything to read
                // with a number. Its line asks for a new scan or photograph instead.
                page.picture = false;
                line +=
                    page.file == scannerSource
                        ? QStringLiteral("　ばんごうで よむなら、もういちど スキャンしてください。")
                        : QStringLiteral("　ばんごうで よむなら、もういちど とってください。");
            }
        }
        problems_ << line;
        if (page.picture) {
            unnumbered_.push_back(std::move(page));
            showNumberRow();
        }
    } else {
        waiting_.push_back(std::move(page));
    }
    if (!shown_) showFirstWaiting();
    say();
}

// Lets go of the sheet in view first, with any marks changed on it, so callers that must not lose
// it test shown_ beforehand. Without a waiting sheet the view is left empty and the controls off.
void PaperReviewWindow::showFirstWaiting() {
    shown_.reset();
    view->clear();
    const bool any = !waiting_.empty();
    for (QWidget* w : std::initializer_list<QWidget*>{keepButton, minutes, seconds})
        w->setEnabled(any);
    nextButton->setEnabled(any);
    nameBox->hide();
    nameBox->clear();
    if (!any) return;
    shown_ = std::move(waiting_.front());
    waiting_.pop_front();
    const paper::MarkedSheet& s = *shown_->sheet;
    view->show(shown_->straight, s.cells);
    showNameBox();
    // 125 seconds become 2 and 5. A time that was not read becomes 0 and 0, which keep() refuses
    // until someone fills it in.
    minutes->setValue(s.seconds ? *s.seconds / 60 : 0);
    seconds->setValue(s.seconds ? *s.seconds % 60 : 0);
    view->setFocus();
    // Taking a sheet out of waiting_ makes room for one more to be read ahead.
    readNext();
}

void PaperReviewWindow::showNameBox() {
    const QImage& page = shown_->straight;
    const QRectF twips = paper::namePlace();
    const QRect place(
        int(twips.left() * paper::pixelsPerTwip), int(twips.top() * paper::pixelsPerTwip),
        int(twips.width() * paper::pixelsPerTwip), int(twips.height() * paper::pixelsPerTwip));
    // A page read without the box (cut short) shows none rather than a part.
    if (page.isNull() || !page.rect().contains(place)) return;
    const QImage box = page.copy(place);
    // As sharp as the screen's pixels allow, at twice the scale too.
    const double ratio = nameBox->devicePixelRatioF();
    // Scaled in the screen's own pixels. At a ratio of 2 a label 48 high needs 96, and a box of
    // 400 by 100 becomes 384 by 96; the ratio set on the pixmap then brings it back to 48 on
    // screen.
    const int h = int(std::lround(nameBox->height() * ratio));
    QPixmap shown =
        QPixmap::fromImage(box.scaled(int(std::lround(h * double(box.width()) / box.height())), h,
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    shown.setDevicePixelRatio(ratio);
    nameBox->setPixmap(shown);
    nameBox->show();
}

// Builds the whole status line anew from the window's state, so a text set directly, such as a
// refusal from keep(), lasts until the next call.
void PaperReviewWindow::say() {
    QString text;
    if (shown_)
        text = QStringLiteral("%1 の %2 ページめ　No. %3")
                   .arg(QFileInfo(shown_->file).fileName())
                   .arg(shown_->page)
                   .arg(sheetnumber::encode(shown_->sheet->number));
    // Pages not yet asked for plus sheets read ahead; the one in view is not counted. Of 5 pages
    // with 3 taken, one shown and two waiting, 2 + 2 = 4 are left.
    const std::size_t left = toRead_.size() - nextToRead_ + waiting_.size();
    if (left > 0) text += QStringLiteral("　（あと %1 まい）").arg(left);
    if (keptCount_ > 0) text += QStringLiteral("　のこした: %1 まい").arg(keptCount_);
    if (scanning_) text += QStringLiteral("　スキャナーで よんでいます…");
    if (!scanNote_.isEmpty()) text += QLatin1Char('\n') + scanNote_;
    if (!problems_.isEmpty()) text += QLatin1Char('\n') + problems_.join(QLatin1Char('\n'));
    text = text.trimmed();
    if (text.isEmpty()) text = QStringLiteral("よみこめる プリントが ありません。");
    status->setText(text);
}

// Gives the reason for refusing, or an empty string once the run is handed on. A refusal leaves
// the sheet and its marks as they are.
QString PaperReviewWindow::keep() {
    if (!shown_) return QStringLiteral("プリントが ありません。");
    const auto& cells = view->cells();
    const auto unsure = std::count_if(cells.begin(), cells.end(), [](const paper::MarkedCell& c) {
        return c.mark == Mark::Unsure;
    });
    if (unsure > 0)
        return QStringLiteral(
                   "わからない ますが %1 こ あります。まるか ばつか からに してください。")
            .arg(unsure);
    const int total = minutes->value() * 60 + seconds->value();
    if (total < 1) return QStringLiteral("じかんを いれてください。");
    if (childBox->currentIndex() < 0) return QStringLiteral("なまえを えらんでください。");
    Confirmed run;
    run.child = childBox->currentData().toLongLong();
    run.number = shown_->sheet->number;
    run.seconds = total;
    Module1 m;
    // The cells hold only the place of their problem, so the set is made again from the sheet's
    // number to look up the facts. An empty cell counts as wrong; unsure ones were refused above.
    sheetnumber::makeset(run.number, m);
    for (const paper::MarkedCell& c : cells)
        if (c.mark == Mark::Wrong || c.mark == Mark::Empty)
            run.wrong.push_back(records::factAt(m, run.number.unit, c.cell.problem));
    // Raised before nextSheet(), whose say() shows the count.
    ++keptCount_;
    emit confirmed(run);
    nextSheet();
    return {};
}

// Pages without a number are asked about one at a time, the oldest first; the row disappears with
// the last one.
void PaperReviewWindow::showNumberRow() {
    numberRow->setVisible(!unnumbered_.empty());
    if (unnumbered_.empty()) return;
    const Page& p = unnumbered_.front();
    numberPage->setText(
        pageName(p.file, p.page) +
        QStringLiteral(": しるしの ない プリントなら、ばんごうを いれてください。"));
}

void PaperReviewWindow::readWithNumber() {
    // Return in the field calls this too, so the button's state also serves as the sign that a
    // reading is under way; switching the button off would not stop the key by itself.
    if (unnumbered_.empty() || !numberButton->isEnabled()) return;
    QString why;
    const auto n = sheetnumber::decode(numberField->text(), &why);
    // A number that does not decode is answered here without reading anything; the page stays
    // first in line and the field gets the focus for another try.
    if (!n) {
        numberPage->setText(
            QStringLiteral("ばんごう「%1」: %2").arg(numberField->text().trimmed(), why));
        numberField->setFocus();
        return;
    }
    // Copies are taken for the worker, since unnumbered_ belongs to the window and can change
    // while the page is read.
    const QString file = unnumbered_.front().file;
    const int page = unnumbered_.front().page;
    const QImage kept = unnumbered_.front().kept;
    numberButton->setEnabled(false);
    numberPage->setText(QStringLiteral("よんでいます…"));
    worker_.ask(
        this,
        [file, page, kept, number = *n] {
            // A page from a file is opened again; a scanned page or a camera picture is read from
            // the copy held in kept.
            return kept.isNull() ? readPage(file, page, number)
                                 : readKept(Page{file, page}, kept, number);
        },
        [this](Page p) {
            numberButton->setEnabled(true);
            const QString name = pageName(p.file, p.page);
            // The page's line says what came of it now.
            for (QString& line : problems_)
                if (line.startsWith(name + QStringLiteral(": ")))
                    line = name + QStringLiteral(": ") + p.error;
            if (!p.sheet) {
                // Called before the error is written, because it puts the usual prompt into the
                // same label. The page stays in front, so another number can be tried.
                showNumberRow();
                numberPage->setText(name + QStringLiteral(": ") + p.error);
                say();
                return;
            }
            // The page now has a sheet, so its line goes from the problems and the page from the
            // queue before the row turns to the next one.
            problems_.removeIf(
                [&name](const QString& line) { return line.startsWith(name + u':'); });
            if (!unnumbered_.empty()) unnumbered_.pop_front();
            numberField->clear();
            showNumberRow();
            waiting_.push_back(std::move(p));
            // As in arrived(), a sheet already in view is left alone and the new one waits its
            // turn.
            if (!shown_) showFirstWaiting();
            say();
        });
}

// Moves on without keeping. say() follows even when nothing is left, so the status no longer names
// the old sheet.
void PaperReviewWindow::nextSheet() {
    showFirstWaiting();
    say();
}

void PaperReviewWindow::keyPressEvent(QKeyEvent* e) {
    // One key to the next sheet, for a stack read in one sitting.
    if (e->key() == Qt::Key_PageDown) return nextSheet();
    QWidget::keyPressEvent(e);
}
