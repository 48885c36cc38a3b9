#include "sheets/form12.h"

#include "sheets/sheets.h"
#include "shell/form6.h"
#include "shell/picturefiles.h"
#include "shell/picturestore.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPicture>
#include <QStandardPaths>

namespace {
using fonts::Face;

constexpr Bgr yellowFace = 0xC0FFFF;  // the button of the view shown
constexpr Bgr greyFace = 0xC0C0C0;
constexpr Bgr greenFace = 0xC0FFC0;
constexpr Bgr titleBlue = 0xFF0000;
constexpr fonts::Spec buttonFont = {Face::Mincho, 12, false};

// The layout is drawn at 96 logical pixels to the inch; a picture recorded on a screen of
// another resolution is brought back to that, so the page keeps its physical size.
constexpr double layoutDpi = twips::perInch / twips::perPixel;

void paintDrawing(QPainter& p, const sheets::Drawing& d) {
    p.save();
    p.scale(1 / twips::perPixel, 1 / twips::perPixel);
    QFont font(QString::fromUtf8(fonts::mincho));
    for (const sheets::Item& item : d.items()) {
        if (const auto* line = std::get_if<sheets::Line>(&item)) {
            // One screen pixel wide, on paper too.
            p.setPen(QPen(ui::toColor(line->colour), twips::perPixel));
            p.drawLine(QPointF(line->x1, line->y1), QPointF(line->x2, line->y2));
        } else {
            const auto& text = std::get<sheets::Text>(item);
            font.setPixelSize(static_cast<int>(text.points * twips::perPoint));
            p.setFont(font);
            p.setPen(ui::toColor(text.colour));
            const QFontMetricsF metrics(font, p.device());
            p.drawText(QPointF(text.x, text.y + metrics.ascent()), text.text);
        }
    }
    p.restore();
}
}  // namespace

Form12::Form12(Forms& f) : FormBase(f, FormId::Form12, 11880, 8400, colours::sheetBack) {
    Label1 = ui::makeLabel(this, QStringLiteral("Label1"), {3360, 0, 2055, 375}, {},
                           {.font = {Face::Mincho, 12, true}, .align = Qt::AlignCenter});
    Label2 = ui::makeLabel(this, QStringLiteral("Label2"), {4800, 0, 3735, 375}, {},
                           {.font = {Face::Mincho, 12, false},
                            .align = Qt::AlignRight | Qt::AlignVCenter,
                            .text = titleBlue});
    Image1 = new ui::ImageBox(this, QStringLiteral("Image1"), {10200, 240, 1575, 495}, false);
    Image2 = new ui::ImageBox(this, QStringLiteral("Image2"), {10440, 1080, 975, 855}, false);
    Image1->setAccessibleName(QStringLiteral("もどる"));
    Image2->setAccessibleName(QStringLiteral("つかいかた"));
    Command2 = new ui::GraphicalButton(this, QStringLiteral("Command2"), {10200, 3240, 1575, 495},
                                       QStringLiteral("問題表示"), yellowFace, buttonFont);
    Command3 = new ui::GraphicalButton(this, QStringLiteral("Command3"), {10200, 3960, 1575, 495},
                                       QStringLiteral("答え表示"), greyFace, buttonFont);
    Command1 = new ui::GraphicalButton(this, QStringLiteral("Command1"), {10200, 6840, 1575, 1095},
                                       QStringLiteral("印刷"), greenFace, buttonFont);
    // In the free space above "印刷", so that it covers nothing; broken between the words.
    printing = ui::makeLabel(this, QStringLiteral("printing"), {10200, 6060, 1575, 660},
                             QStringLiteral("いんさつ\nしています…"),
                             {.font = {Face::Gothic, 12, false}, .align = Qt::AlignCenter});
    printing->setAccessibleName(QStringLiteral("いんさつ しています…"));
    printing->hide();
    printJob = new PrintJob(windowTitle(), this);
    connect(printJob, &PrintJob::busyChanged, printing, &QWidget::setVisible);
    connect(printJob, &PrintJob::finished, this, &Form12::printed);
    connect(Command1, &QPushButton::clicked, this, &Form12::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form12::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form12::Command3_Click);
    connect(Image1, &ui::ImageBox::clicked, this, &Form12::Image1_Click);
    connect(Image2, &ui::ImageBox::clicked, this, &Form12::Image2_Click);

    offerPdf = [this](const QString& why) {
        return QMessageBox::question(
                   this, windowTitle(),
                   why + QStringLiteral("\n\nかわりに PDF ファイルとして保存しますか？")) ==
               QMessageBox::Yes;
    };
    choosePdfPath = [this] {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QFileDialog::getSaveFileName(this, QStringLiteral("PDF ファイルに保存"),
                                            QDir(folder).filePath(QStringLiteral("百ます.pdf")),
                                            QStringLiteral("PDF ファイル (*.pdf)"));
    };
    tell = [this](const QString& message) { QMessageBox::warning(this, windowTitle(), message); };
}

void Form12::Form_Load() {
    Image2->setPicture(forms.pictures.load(picturefiles::howTo), QStringLiteral("つかいかた"));
    viewmode = 1;
    Label2->setText(QStringLiteral("ロッカム百ます"));
    Label1->clear();
    Image1->setPicture(forms.pictures.load(picturefiles::back), QStringLiteral("もどる"));
    sheet.clear();
    drawView();
    if (m.menumode == 2) Label1->setText(sheets::operationName(m.unitno));
}

void Form12::drawView() {
    if (m.menumode == 2) {
        sheets::hyou(sheet);
        sheets::suuji(sheet, m);
        if (viewmode == 2) sheets::suuji2(sheet, m);
    } else if (m.menumode == 3) {
        sheets::suuji3(sheet, m, viewmode);
    }
    update();
}

void Form12::Command2_Click() {
    switchView(1);
}

void Form12::Command3_Click() {
    switchView(2);
}

void Form12::switchView(int view) {
    viewmode = view;
    sheet.clear();
    drawView();
    // The pale yellow face marks the button of the view shown.
    Command2->setBackColour(view == 1 ? yellowFace : greyFace);
    Command3->setBackColour(view == 2 ? yellowFace : greyFace);
}

void Form12::setButtonsVisible(bool visible) {
    for (QWidget* w : {static_cast<QWidget*>(Command1), static_cast<QWidget*>(Command2),
                       static_cast<QWidget*>(Command3), static_cast<QWidget*>(Image1),
                       static_cast<QWidget*>(Image2)})
        w->setVisible(visible);
}

QPicture Form12::snapshot() {
    const bool printingShown = !printing->isHidden();
    printing->hide();
    setButtonsVisible(false);
    // Recorded as lines and texts, not pixels, so the printer draws them at its own resolution.
    QPicture page;
    {
        QPainter recorder(&page);
        render(&recorder, QPoint(), QRegion(rect()), QWidget::DrawChildren);
    }
    setButtonsVisible(true);
    printing->setVisible(printingShown);
    return page;
}

bool Form12::paintSnapshot(QPainter& painter, const QPicture& page) {
    painter.scale(page.logicalDpiX() / layoutDpi, page.logicalDpiY() / layoutDpi);
    painter.drawPicture(0, 0, page);
    return true;
}

bool Form12::printPage(QPagedPaintDevice& device) {
    const QPicture page = snapshot();
    QPainter painter;
    if (!painter.begin(&device)) return false;
    paintSnapshot(painter, page);
    return painter.end();
}

void Form12::Command1_Click() {
    // The sheet as it is at the press is printed, whatever the window shows when the printer
    // has answered.
    if (!printJob->ready()) return;
    const QPicture page = snapshot();
    printJob->print(1, [page](QPainter& painter, QPagedPaintDevice&, int) {
        return paintSnapshot(painter, page);
    });
}

void Form12::printed(PrintJob::Outcome outcome, const QString& message) {
    if (outcome != PrintJob::Outcome::Printed) savePdfInstead(message);
}

void Form12::savePdfInstead(const QString& why) {
    if (!offerPdf(why)) return;
    const QString path = choosePdfPath();
    if (path.isEmpty()) return;
    if (const QString failure = printJob->savePdf(path); !failure.isEmpty()) tell(failure);
}

void Form12::Image1_Click() {
    forms.show(FormId::Form9);
    forms.unload(FormId::Form12);
}

void Form12::Image2_Click() {
    showHowTo(*this, 12, "5");
}

void Form12::paintEvent(QPaintEvent* e) {
    FormBase::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintDrawing(p, sheet);
}
