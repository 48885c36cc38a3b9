// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/form12.h"

#include "sheets/numberedset.h"
#include "sheets/sheetmarks.h"
#include "sheets/sheets.h"
#include "shell/form6.h"
#include "shell/notices.h"
#include "shell/picturefiles.h"
#include "shell/picturestore.h"
#include "shell/savefile.h"
#include "shell/sheetnumber.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPicture>
#include <QRadioButton>
#include <QSpinBox>

#include <memory>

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

}  // namespace

namespace sheets {

void paintDrawing(QPainter& p, const sheets::Drawing& d, double pixelsPerTwip) {
    p.save();
    p.scale(pixelsPerTwip, pixelsPerTwip);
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

}  // namespace sheets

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
    // The number stands in the top band's free left corner, outside the sheet, and is printed.
    sheetNo = ui::makeLabel(
        this, QStringLiteral("sheetNo"), numberPlace, {},
        {.font = {Face::Gothic, 9, false}, .align = Qt::AlignLeft | Qt::AlignVCenter});
    sheetNo->setAccessibleName(QStringLiteral("プリントの ばんごう"));
    // How many sheets, in the free space between "答え表示" and "印刷".
    countLabel = ui::makeLabel(this, QStringLiteral("countLabel"), {10200, 4560, 1575, 300},
                               QStringLiteral("まいすう"),
                               {.font = {Face::Gothic, 10.5, false}, .align = Qt::AlignCenter});
    count = new QSpinBox(this);
    count->setObjectName(QStringLiteral("count"));
    count->setAccessibleName(QStringLiteral("まいすう"));
    count->setRange(1, maxSheets);
    count->setAlignment(Qt::AlignCenter);
    ui::place(count, {10200, 4860, 1575, 375});
    ui::setFont(count, {Face::Gothic, 12, false});
    sameSheet = new QRadioButton(QStringLiteral("おなじ もんだい"), this);
    sameSheet->setObjectName(QStringLiteral("sameSheet"));
    otherSheets = new QRadioButton(QStringLiteral("ちがう もんだい"), this);
    otherSheets->setObjectName(QStringLiteral("otherSheets"));
    sameSheet->setChecked(true);
    // A little wider than the column, to the left, where no sheet reaches.
    for (auto [button, top] : {std::pair{sameSheet, 5280.0}, std::pair{otherSheets, 5610.0}}) {
        ui::place(button, {10020, top, 1755, 330});
        ui::setFont(button, {Face::Gothic, 9, false});
        button->setEnabled(false);
    }
    connect(count, &QSpinBox::valueChanged, this, [this](int n) {
        sameSheet->setEnabled(n > 1);
        otherSheets->setEnabled(n > 1);
    });
    // A number typed from a printed sheet, in the free space between the icons and the views.
    numberField = new QLineEdit(this);
    numberField->setObjectName(QStringLiteral("numberField"));
    numberField->setAccessibleName(QStringLiteral("プリントの ばんごう"));
    numberField->setPlaceholderText(QStringLiteral("ばんごう"));
    numberField->setAlignment(Qt::AlignCenter);
    numberField->setMaxLength(16);
    ui::place(numberField, {10200, 2010, 1575, 375});
    ui::setFont(numberField, {Face::Gothic, 10.5, false});
    numberButton = new ui::GraphicalButton(
        this, QStringLiteral("numberButton"), {10200, 2430, 1575, 660},
        QStringLiteral("ばんごうで\nつくる"), greyFace, {Face::Gothic, 10.5, false});
    numberButton->setAccessibleName(QStringLiteral("ばんごうで つくる"));
    connect(numberButton, &QPushButton::clicked, this, &Form12::numberClick);
    connect(numberField, &QLineEdit::returnPressed, this, &Form12::numberClick);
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
        // Qt's own dialog: it speaks Japanese whatever the desktop's language.
        return QFileDialog::getSaveFileName(
            this, QStringLiteral("PDF ファイルに保存"),
            savefile::suggestedPath(QStringLiteral("プリント"), QStringLiteral("pdf"),
                                    QDate::currentDate()),
            QStringLiteral("PDF ファイル (*.pdf)"), nullptr, QFileDialog::DontUseNativeDialog);
    };
    tell = [](const QString& message) { notices::show(message); };
}

void Form12::Form_Load() {
    Image2->setPicture(forms.pictures.load(picturefiles::howTo), QStringLiteral("つかいかた"));
    viewmode = 1;
    Label2->setText(QStringLiteral("ロッカム百ます"));
    Label1->clear();
    Image1->setPicture(forms.pictures.load(picturefiles::back), QStringLiteral("もどる"));
    showSet();
}

void Form12::showSet() {
    sheet.clear();
    drawView();
    Label1->setText(m.menumode == 2 ? sheets::operationName(m.unitno) : QString());
    const auto number = sheetnumber::decode(m.sheetno);
    sheetNo->setText(number ? sheetnumber::printed(*number) : QString());
}

void Form12::numberClick() {
    QString why;
    const auto n = sheetnumber::decode(numberField->text(), &why);
    if (!n) {
        tell(why);
        return;
    }
    // The kind of sheet comes with the number: a grid or a list.
    m.menumode = n->list ? 3 : 2;
    m.probcount = static_cast<std::int16_t>(n->count);
    sheetnumber::makeset(*n, m);
    m.sheetno = sheetnumber::encode(*n);
    numberField->clear();
    viewmode = 1;
    Command2->setBackColour(yellowFace);
    Command3->setBackColour(greyFace);
    showSet();
}

void Form12::drawView() {
    drawView(m, viewmode);
}

void Form12::drawView(const Module1& record, int view) {
    if (record.menumode == 2) {
        sheets::hyou(sheet);
        sheets::suuji(sheet, record);
        if (view == 2) sheets::suuji2(sheet, record);
    } else if (record.menumode == 3) {
        sheets::suuji3(sheet, record, view);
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
                       static_cast<QWidget*>(Image2), static_cast<QWidget*>(countLabel),
                       static_cast<QWidget*>(count), static_cast<QWidget*>(sameSheet),
                       static_cast<QWidget*>(otherSheets), static_cast<QWidget*>(numberField),
                       static_cast<QWidget*>(numberButton)})
        w->setVisible(visible);
}

QPicture Form12::snapshot(const std::optional<sheetnumber::Number>& marked) {
    const bool printingShown = !printing->isHidden();
    printing->hide();
    setButtonsVisible(false);
    // A window drawn smaller for a small screen is recorded as designed: the page keeps its
    // physical size.
    const double onScreen = fit();
    if (onScreen != 1) drawControlsAt(1);
    // Recorded as lines and texts, not pixels, so the printer draws them at its own resolution.
    QPicture page;
    {
        QPainter recorder(&page);
        const QRect designed(QPoint(), twips::toPixels(innerWidth(), innerHeight()));
        render(&recorder, QPoint(), QRegion(designed), QWidget::DrawChildren);
        if (marked) sheetmarks::paint(recorder, sheetnumber::encode(*marked));
    }
    if (onScreen != 1) drawControlsAt(onScreen);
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

std::vector<QPicture> Form12::pages() {
    // Problem sheets carry the marks that let a scan of them be read back.
    if (count->value() <= 1)
        return {snapshot(viewmode == 1 ? sheetnumber::decode(m.sheetno) : std::nullopt)};
    const auto shown = sheetnumber::decode(m.sheetno);
    std::vector<std::optional<sheetnumber::Number>> numbers{shown};
    while (int(numbers.size()) < count->value()) {
        if (sameSheet->isChecked()) {
            numbers.push_back(shown);
        } else {
            forms.random.reseed();
            numbers.push_back(
                sheetnumber::draw(m.unitno, m.menumode == 3, forms.random, sheets::printed(m)));
        }
    }
    // Each sheet is drawn on the window as the window would show it, recorded, and the window
    // given back its own sheet.
    const QString ownNumber = sheetNo->text();
    std::vector<Module1> records(numbers.size(), m);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] && numbers[i] != shown) sheetnumber::makeset(*numbers[i], records[i]);
    std::vector<QPicture> out;
    out.reserve(2 * numbers.size());
    for (int view : {1, 2}) {
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            sheet.clear();
            drawView(records[i], view);
            sheetNo->setText(numbers[i] ? sheetnumber::printed(*numbers[i]) : QString());
            out.push_back(snapshot(view == 1 ? numbers[i] : std::nullopt));
        }
    }
    sheetNo->setText(ownNumber);
    sheet.clear();
    drawView();
    return out;
}

void Form12::Command1_Click() {
    // The sheets as they are at the press are printed, whatever the window shows when the
    // printer has answered.
    if (!printJob->ready()) return;
    // A set of sheets takes a moment to draw: say so before, not after.
    if (count->value() > 1) {
        printing->show();
        printing->repaint();
    }
    auto recorded = std::make_shared<const std::vector<QPicture>>(pages());
    printJob->print(int(recorded->size()),
                    [recorded](QPainter& painter, QPagedPaintDevice&, int page) {
                        return paintSnapshot(painter, (*recorded)[std::size_t(page)]);
                    });
}

void Form12::printed(PrintJob::Outcome outcome, const QString& message) {
    if (outcome != PrintJob::Outcome::Printed) savePdfInstead(message);
}

void Form12::savePdfInstead(const QString& why) {
    if (!offerPdf(why)) return;
    const QString path = choosePdfPath();
    if (path.isEmpty()) return;
    // Written off this window's thread; what went wrong is said once known.
    printJob->savePdfLater(this, path, [this](const QString& failure) {
        if (!failure.isEmpty()) tell(failure);
    });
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
    sheets::paintDrawing(p, sheet, pixelsPerUnit());
}
