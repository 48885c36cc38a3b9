// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sheets/drawing.h"
#include "sheets/printjob.h"
#include "shell/controls.h"
#include "shell/forms.h"
#include "shell/sheetnumber.h"

#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPicture;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class QPainter;

namespace sheets {
// Paints a sheet's drawing, laid out in twips, at the given scale: the window, its paper and
// any page that shows a worksheet draw it alike.
void paintDrawing(QPainter& p, const Drawing& d, double pixelsPerTwip);
}  // namespace sheets

// The worksheet: the set just made, as a hundred-square sheet or a list of problems, with or
// without answers, and printed as one page, or as a set of numbered sheets with their answer
// sheets in one job.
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
    // The sheet of a typed number in place of the one shown, in its problem view; a wrong
    // number is told and changes nothing.
    void numberClick();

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
    QLabel* sheetNo;            // the sheet's number, printed with it
    QLabel* countLabel;         // "まいすう"
    QSpinBox* count;            // how many sheets a press prints, 1 to 40
    QRadioButton* sameSheet;    // every sheet of a set the one shown
    QRadioButton* otherSheets;  // the one shown, then new sets
    QLineEdit* numberField;     // a sheet's number, typed to print that sheet again
    ui::GraphicalButton* numberButton;

    static constexpr int maxSheets = 40;
    // Where the sheet's number stands, in the top band's free left corner: any page that prints
    // a numbered sheet puts it there.
    static constexpr twips::Rect numberPlace = {120, 30, 3000, 330};

    // The pages a press prints: with one sheet the view shown; with more, the problem sheets
    // and then their answer sheets, in the same order and with the same numbers.
    std::vector<QPicture> pages();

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
    void showSet();  // the record's set in the problem view, its name and number above it
    void drawView();
    void drawView(const Module1& record, int view);
    void switchView(int view);
    void setButtonsVisible(bool visible);
    void printed(PrintJob::Outcome outcome, const QString& message);
    void savePdfInstead(const QString& why);
    // The client area as it stands, without buttons and icons, as lines and texts; with the
    // marks of the number when given.
    QPicture snapshot(const std::optional<sheetnumber::Number>& marked = std::nullopt);
    static bool paintSnapshot(QPainter& painter, const QPicture& page);
};
