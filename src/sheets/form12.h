#pragma once

#include "sheets/drawing.h"
#include "sheets/printjob.h"
#include "shell/controls.h"
#include "shell/forms.h"

#include <functional>

class QPagedPaintDevice;
class QPicture;

// The worksheet: the set just made, as a hundred-square sheet or a list of problems, with or
// without answers, and printed as one page.
class Form12 : public FormBase {
    Q_OBJECT
public:
    explicit Form12(Forms& forms);
    void Form_Load() override;
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Image1_Click();
    void Image2_Click();

    // Draws the window's client area as it stands, buttons and icons hidden, onto one page of
    // the device at its physical size. False when the device could not be painted.
    bool printPage(QPagedPaintDevice& device);

    QLabel* Label1;                 // operation name
    QLabel* Label2;                 // program title
    ui::ImageBox* Image1;           // back icon, to the unit selection
    ui::ImageBox* Image2;           // how-to-use icon
    ui::GraphicalButton* Command2;  // "問題表示"
    ui::GraphicalButton* Command3;  // "答え表示"
    ui::GraphicalButton* Command1;  // "印刷"
    QLabel* printing;               // shown while a print is under way
    PrintJob* printJob;

    int viewmode = 0;       // 1 problems shown, 2 answers shown
    sheets::Drawing sheet;  // the persistent drawing the window repaints from

    // Asked when the page could not go to a printer: whether to save it as a PDF file instead,
    // and where. Tests replace them; by default they are dialogs.
    std::function<bool(const QString& why)> offerPdf;
    std::function<QString()> choosePdfPath;
    // Tells the user why the PDF file could not be saved; by default a dialog.
    std::function<void(const QString& message)> tell;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void drawView();
    void switchView(int view);
    void setButtonsVisible(bool visible);
    void printed(PrintJob::Outcome outcome, const QString& message);
    void savePdfInstead(const QString& why);
    // The client area as it stands, without buttons and icons, as lines and texts.
    QPicture snapshot();
    static bool paintSnapshot(QPainter& painter, const QPicture& page);
};
