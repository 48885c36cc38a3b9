// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/recordswindow.h"

#include "recordwindows/faulttext.h"
#include "recordwindows/paperreview.h"
#include "recordwindows/spacedlabel.h"

#include "records/csvexport.h"
#include "records/history.h"
#include "sheets/form12.h"
#include "sheets/numberedset.h"
#include "sheets/sheetmarks.h"
#include "sheets/sheets.h"
#include "shell/random.h"
#include "shell/savefile.h"
#include "shell/sheetnumber.h"

#include "shell/unitselect.h"
#include "squares/squareset.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QIcon>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPicture>
#include <QProxyStyle>
#include <QRadioButton>
#include <QScatterSeries>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace records {

namespace {

// Answers the combo box popup hint with 0 and leaves the other hints to the base style. Qt ignores
// a combo box's maximum of visible rows while a style answers this hint with a non-zero value, so
// the limit set on unitBox in the constructor depends on this class.
class ListedPopupStyle : public QProxyStyle {
public:
    // QWidget::setStyle does not take ownership of the style. Making the combo box its parent ties
    // the style's life to the box that uses it, so nothing else has to delete it.
    explicit ListedPopupStyle(QObject* owner) { setParent(owner); }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};
using fonts::Face;

// The window's layout in twips.
constexpr double innerWidth = 15000;
// The places below are left, top, width and height. Things keep 120 twips from the window's edge
// and, in the rows of controls, 120 between neighbours: closePlace ends at 13620 + 1260 = 14880,
// which is 120 short of 15000. A control made wider therefore has to push those to its right.
constexpr double innerHeight = 11100;
constexpr twips::Rect childLabelPlace = {120, 150, 900, 420};
// The unit box wide enough for the longest unit's caption.
constexpr twips::Rect childBoxPlace = {1020, 120, 2160, 480};
constexpr twips::Rect unitLabelPlace = {3300, 150, 1080, 420};
constexpr twips::Rect unitBoxPlace = {4380, 120, 5340, 480};
constexpr twips::Rect printPlace = {9840, 120, 1500, 480};
constexpr twips::Rect exportPlace = {11460, 120, 2040, 480};
constexpr twips::Rect closePlace = {13620, 120, 1260, 480};
constexpr twips::Rect chartPlace = {120, 720, 9840, 5460};
constexpr twips::Rect missTitlePlace = {10080, 720, 4800, 420};
// Title, grid and note stand on one another with no gap: 720 + 420 = 1140, 1140 + 4560 = 5700,
// 5700 + 480 = 6180. The last is also the chart's bottom edge, 720 + 5460, so a change to one
// height has to be made good in another.
constexpr twips::Rect missGridPlace = {10080, 1140, 4800, 4560};
constexpr twips::Rect missNotePlace = {10080, 5700, 4800, 480};
constexpr twips::Rect summaryPlace = {120, 6240, 10200, 420};
// Four labels share this place: printing, loading, note and partial. They would be drawn over one
// another if shown together, so waiting() and say() decide which of them is seen.
constexpr twips::Rect printingPlace = {10440, 6240, 4440, 420};
// The same sheet again, a plan, and paper runs, in a line of their own above the table; while a
// plan runs, its days in a line under them, and the table a line shorter.
constexpr twips::Rect repeatPlace = {120, 6720, 3300, 480};
constexpr twips::Rect planPlace = {3540, 6720, 2100, 480};
constexpr twips::Rect todayPlace = {5760, 6720, 2100, 480};
constexpr twips::Rect planOnlyPlace = {7980, 6720, 2160, 480};
constexpr twips::Rect targetPlace = {10260, 6720, 1920, 480};
constexpr twips::Rect paperPlace = {12300, 6720, 2580, 480};
// This line reaches from 7260 to 7680 and so overlaps tablePlace, which begins at 7320. The table
// has to stand at tableUnderPlanPlace while the line is shown, and showPlan() moves the two
// together. Both table places end at 10980.
constexpr twips::Rect planStatusPlace = {120, 7260, 14760, 420};
constexpr twips::Rect tablePlace = {120, 7320, 14760, 3660};
constexpr twips::Rect tableUnderPlanPlace = {120, 7740, 14760, 3240};

constexpr fonts::Spec textFont = {Face::Gothic, 11, false};
constexpr fonts::Spec buttonFont = {Face::Mincho, 12, true};
constexpr Bgr greenFace = 0xC0FFC0;  // the face of the worksheet's print button
constexpr Bgr yellowFace = 0xC0FFFF;

// Chart colours, picked to stay apart for colour-blind eyes and on a grey printer.
const QColor lineColour(0x3a, 0x6e, 0xa5);
const QColor cleanColour(0x2e, 0x8b, 0x57);
const QColor wrongColour(0xe0, 0x6c, 0x00);
const QColor bestColour(0xd4, 0xa0, 0x00);
const QColor targetColour(0xc0, 0x30, 0x30);
const QColor paperColour(0x80, 0x40, 0xa0);

// The sign for the corner of the grid of misses. A unit outside firstUnit to lastUnit has no grid
// and gives an empty string, so squares::sign is not asked about a unit outside its range.
QString signOf(int unit) {
    return unit >= squares::firstUnit && unit <= squares::lastUnit
               ? QString::fromUtf8(squares::sign(unit))
               : QString();
}

// Packs a unit and a count into one number, used as the data of the unit box's items and in the
// set of played choices. The box's handler splits it again with / 1000 and % 1000, so the count
// must stay under 1000: unit 3 with 100 problems is 3100, which gives back 3 and 100.
int key(int unit, int problems) {
    return unit * 1000 + problems;
}

// Every unit and count a drill offers, by unit, the larger counts first.
const std::vector<std::pair<int, int>>& choices() {
    // Built at the first call and then shared unchanged. C++ runs the initialiser of a local
    // static once even when two threads arrive together, which matters because read() uses this
    // list inside work handed to the records.
    static const std::vector<std::pair<int, int>> all = [] {
        std::vector<std::pair<int, int>> c;
        for (const auto& b : unitselect::buttons) c.emplace_back(b.unit, b.probcount);
        for (const auto& b : unitselect::smallButtons) c.emplace_back(b.unit, b.probcount);
        // Units rise and counts fall within a unit, so (1, 100) comes before (1, 50). The sort
        // also puts equal pairs side by side, which std::unique needs: a pair found in both button
        // tables is then listed once.
        std::sort(c.begin(), c.end(), [](const auto& x, const auto& y) {
            return x.first != y.first ? x.first < y.first : x.second > y.second;
        });
        c.erase(std::unique(c.begin(), c.end()), c.end());
        return c;
    }();
    return all;
}

// A step for the time axis that gives at most eight labels.
int timeStep(int top) {
    // The division counts the whole steps that fit under top, and the first step with eight or
    // fewer is taken. For 69 seconds, 5 gives 13 and is passed over, 10 gives 6 and is chosen.
    for (int step : {5, 10, 15, 30, 60, 120, 300, 600})
        if (top / step <= 8) return step;
    // Reached when even steps of ten minutes are too many, from 5400 seconds upwards.
    return 1200;
}

void clearLabels(QCategoryAxis* axis) {
    // categoriesLabels() hands back a list of its own, so removing labels from the axis does not
    // disturb the loop. The axis refuses a label it already holds, so the old ones must go before
    // buildChart() appends new ones.
    for (const QString& label : axis->categoriesLabels()) axis->remove(label);
}

// The size is in the painter's own units: points where the painter has been scaled to points,
// pixels on screen. It replaces the 9 given to fonts::font. Rounding could give 0 for a very small
// grid, and Qt does not accept a pixel size below 1, hence the lower bound.
QFont pointFont(Face face, double size, bool bold = false) {
    QFont f = fonts::font({face, 9, bold});
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    return f;
}
}  // namespace

// ---- the table --------------------------------------------------------------------------

void RunTable::setRuns(QList<Run> runs) {
    // The list must change between the two reset calls, or views would go on using rows that no
    // longer exist. A reset also drops the table's selection, so after new runs are set
    // chosenRun() falls back to its own choice until a row is picked again.
    beginResetModel();
    runs_ = std::move(runs);
    endResetModel();
}

// The table is flat. A valid parent is a cell, and cells have no rows beneath them, so views
// asking about one get 0; columnCount() keeps the same rule.
int RunTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(runs_.size());
}

int RunTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns;
}

// The words of one cell, used by data() for the screen and by sheet() for paper, so that both read
// alike. The column numbers here are shared with headerData(), the widths in the constructor and
// columnShare; a column added or moved has to change in all four. The row must be one the model
// holds.
QString RunTable::text(int row, int column) const {
    const Run& r = runAt(row);
    switch (column) {
        case 0:
            // A run without a valid start time still gets its row, with a question mark for the
            // date. The C locale keeps the date's form the same whatever the computer's language.
            return r.started.isValid()
                       ? QLocale::c().toString(r.started, QStringLiteral("yyyy/M/d H:mm"))
                       : QStringLiteral("？");
        case 1:
            return history::unitName(r.unit);
        case 2:
            return history::countText(r.unit, r.problems);
        case 3:
            return history::shortTime(r.seconds);
        case 4:
            return QString::number(r.wrongCount);
        case 5:
            return endingText(r.ending);
        case 6:
            // A run not of a new sheet on screen is marked, so that its time is read as such.
            return history::wayText(r);
    }
    return {};
}

QVariant RunTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return index.column() >= 2 && index.column() <= 4
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    // The count of wrong answers stands out in a darker shade of the chart's colour for wrong
    // answers when it is above zero. Other cells return nothing here and keep the table's own text
    // colour.
    if (role == Qt::ForegroundRole && index.column() == 4 && runAt(index.row()).wrongCount > 0)
        return wrongColour.darker(120);
    return {};
}

QVariant RunTable::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The array is as long as the table has columns. One more column without a name here would
    // still compile and leave a null pointer at the end, so the names must grow with
    // RunTable::columns.
    static const std::array<const char*, columns> names = {
        "ひづけ", "もんだい", "かず", "じかん", "まちがい", "おわりかた", "やりかた"};
    return section >= 0 && section < columns ? QString::fromUtf8(names[section]) : QVariant();
}

// ---- the grid of facts ------------------------------------------------------------------

MissGrid::MissGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("missGrid"));
    setAccessibleName(QStringLiteral("まちがえた もんだい"));
}

// Takes its own copy of the map and asks for a repaint. Drawing happens later in paintEvent(), so
// reload() may set the sign and the misses one after the other without the grid being drawn in
// between.
void MissGrid::setMisses(const HeatMap& misses) {
    misses_ = misses;
    update();
}

// Draws the grid from its arguments alone, touching no widget, so that paintEvent() and the
// printed record sheet use the same drawing. The area is cut into 11 by 11 cells: one row and one
// column of headings, then ten by ten pairs. The shorter side decides, so cells stay square: 170
// units give cells of about 15.5.
void MissGrid::paint(QPainter& p, const QRectF& area, const HeatMap& m, const QString& sign) {
    const double cell = std::min(area.width(), area.height()) / 11;
    const QPointF origin(area.left() + cell, area.top() + cell);
    // The hint, font and pens set below belong to this drawing alone. The printed page goes on
    // with the same painter afterwards and needs its own settings back.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont font = pointFont(Face::Gothic, cell * 0.42);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(area.left(), area.top(), cell, cell), Qt::AlignCenter, sign);
    for (int i = 0; i < 10; ++i) {
        // Where the map's heading stands for the ones digit, the value is written with dots in
        // front, as in …7; otherwise the plain number is written. Columns and rows have a flag
        // each, so one may be dotted and the other not.
        const auto label = [](int value, bool ones) {
            return ones ? QStringLiteral("…%1").arg(value) : QString::number(value);
        };
        p.drawText(QRectF(origin.x() + i * cell, area.top(), cell, cell), Qt::AlignCenter,
                   label(m.colValue[static_cast<std::size_t>(i)], m.colOnes));
        p.drawText(QRectF(area.left(), origin.y() + i * cell, cell, cell), Qt::AlignCenter,
                   label(m.rowValue[static_cast<std::size_t>(i)], m.rowOnes));
    }
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y) {
            const int n = m.at(x, y);
            const QRectF box(origin.x() + x * cell, origin.y() + y * cell, cell, cell);
            // White for none, deepening to red for the most missed pair.
            const double share = m.max > 0 ? static_cast<double>(n) / m.max : 0;
            // The share is taken of the map's own maximum, so colours compare pairs within one map
            // and not between two. With 3 misses where the most is 4, the share is 0.75, green is
            // 0.85 - 0.4875 = 0.3625 and blue 0.2625, and the number turns white because 0.75 is
            // over 0.6. A map with no misses has a maximum of 0, which the line before keeps out
            // of the division.
            const QColor fill =
                n == 0 ? QColor(Qt::white)
                       : QColor::fromRgbF(1.0, 0.85 - 0.65 * share, 0.75 - 0.65 * share);
            p.fillRect(box, fill);
            if (n > 0) {
                p.setPen(share > 0.6 ? Qt::white : Qt::black);
                p.drawText(box, Qt::AlignCenter, QString::number(n));
            }
        }
    // The lines come after the fills, which would otherwise cover half of them. A pen of width 0
    // is one device pixel wide at whatever scale the painter has, so the lines stay fine on paper
    // too.
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 0));
    for (int i = 0; i <= 10; ++i) {
        p.drawLine(QPointF(origin.x() + i * cell, origin.y()),
                   QPointF(origin.x() + i * cell, origin.y() + 10 * cell));
        p.drawLine(QPointF(origin.x(), origin.y() + i * cell),
                   QPointF(origin.x() + 10 * cell, origin.y() + i * cell));
    }
    p.restore();
}

void MissGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // One pixel is taken off the right and the bottom because the closing lines are drawn on the
    // area's far edges, which for the full rectangle lie just outside the widget.
    paint(p, QRectF(rect()).adjusted(0, 0, -1, -1), misses_, sign_);
}

// ---- the window -------------------------------------------------------------------------

// "これで いい" and "やめる" under a dialog's form; true when the person agreed.
bool agreed(QDialog& d, QFormLayout& form) {
    // The buttons become the form's last row, so the caller has to add its own rows before
    // calling. exec() holds the caller until the dialog closes; the fields still exist then and
    // can be read.
    auto* buttons = new QDialogButtonBox(&d);
    buttons->addButton(QStringLiteral("これで いい"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("やめる"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form.addRow(buttons);
    return d.exec() == QDialog::Accepted;
}

namespace {
// How many days, and which target: the grade's or half the first day's time; the sheet and
// the unit named, so that the parent knows what the child will do.
bool planDialog(QWidget* parent, const PlanOffer& offer, int& days, bool& halfTime) {
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("けいかく"));
    auto* form = new QFormLayout(&d);
    auto* sheet = new QLabel(offer.sheet, &d);
    sheet->setObjectName(QStringLiteral("sheet"));
    form->addRow(QStringLiteral("プリント"), sheet);
    auto* unit = new QLabel(offer.unit, &d);
    unit->setObjectName(QStringLiteral("unit"));
    form->addRow(QStringLiteral("もんだい"), unit);
    auto* dayBox = new QSpinBox(&d);
    dayBox->setObjectName(QStringLiteral("days"));
    // The range has to come before the value. A spin box starts with 0 to 99 and cuts a value to
    // the range it has at that moment.
    dayBox->setRange(1, maxPlanDays);
    dayBox->setValue(days);
    dayBox->setSuffix(QStringLiteral(" にち"));
    form->addRow(QStringLiteral("なんにち"), dayBox);
    // The two radio buttons have the same parent, so Qt lets one of them at a time be checked. The
    // label says whether the first target is the child's own or the grade's, since
    // offer.gradeTarget carries either.
    auto* grade = new QRadioButton((offer.ownTarget ? QStringLiteral("じぶんの もくひょう　%1")
                                                    : QStringLiteral("がくねんの もくひょう　%1"))
                                       .arg(history::shortTime(offer.gradeTarget)),
                                   &d);
    grade->setObjectName(QStringLiteral("gradeTarget"));
    auto* half =
        new QRadioButton(offer.halfTarget > 0 ? QStringLiteral("はじめの じかんの はんぶん　%1")
                                                    .arg(history::shortTime(offer.halfTarget))
                                              : QStringLiteral("はじめの じかんの はんぶん"),
                         &d);
    half->setObjectName(QStringLiteral("halfTarget"));
    // A half target of 0 means there is no time to halve. The choice is then shown without a time
    // and cannot be picked, and the other button is checked even when halfTime came in true, so
    // halfTime goes back as false.
    half->setEnabled(offer.halfTarget > 0);
    (halfTime && offer.halfTarget > 0 ? half : grade)->setChecked(true);
    form->addRow(QStringLiteral("もくひょう"), grade);
    form->addRow(QString(), half);
    if (!agreed(d, *form)) return false;
    // The caller's values are written after agreement; when the dialog is given up they stay as
    // they came in.
    days = dayBox->value();
    halfTime = half->isChecked();
    return true;
}

// The grade table's targets of one count and the child's own, each typed as a time.
bool targetDialog(QWidget* parent, const TargetOffer& offer, const QString& why,
                  TargetAnswer& answer) {
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("もくひょう"));
    d.setMinimumWidth(twips::toPixels(6000));
    auto* form = new QFormLayout(&d);
    // Adds a red line to the form at the point where it is called. The calls below come before the
    // fields are added, so the warnings stand at the top. The name lets the label be found among
    // the dialog's children.
    const auto warn = [&](const QString& text, const char* name) {
        auto* l = new SpacedLabel(text, &d);
        l->setObjectName(QLatin1String(name));
        l->setStyleSheet(QStringLiteral("color: #b00000;"));
        form->addRow(l);
    };
    if (!offer.schoolProblems.isEmpty())
        warn(QStringLiteral("せっていファイルの よめない ところは つかいません:\n") +
                 offer.schoolProblems.join(QLatin1Char('\n')),
             "schoolProblems");
    if (!why.isEmpty()) warn(why, "problem");
    auto* count = new QLabel(offer.count, &d);
    count->setObjectName(QStringLiteral("count"));
    form->addRow(QStringLiteral("もんだい"), count);
    std::array<QLineEdit*, 6> boxes{};
    // The boxes start with the text in the answer, which after a refusal is what was typed last
    // time. Index 0 holds the first grade, so both the name and the label use g + 1.
    for (std::size_t g = 0; g < boxes.size(); ++g) {
        boxes[g] = new QLineEdit(answer.grades[g], &d);
        boxes[g]->setObjectName(QStringLiteral("grade%1").arg(g + 1));
        form->addRow(QStringLiteral("%1ねんせい").arg(g + 1), boxes[g]);
    }
    auto* own = new QLineEdit(answer.own, &d);
    own->setObjectName(QStringLiteral("own"));
    own->setPlaceholderText(QStringLiteral("がくねんと おなじ"));
    form->addRow(QStringLiteral("%1さん").arg(offer.child), own);
    auto* how = new SpacedLabel(
        QStringLiteral("2:00 は 2ふん、0:15 は 15びょう。\nからに すると もとに もどります。"), &d);
    form->addRow(how);
    if (!agreed(d, *form)) return false;
    // Texts are handed back as typed. Whether they are times is decided in keepTargets(), whose
    // refusal brings this dialog up again with the same texts.
    for (std::size_t g = 0; g < boxes.size(); ++g) answer.grades[g] = boxes[g]->text();
    answer.own = own->text();
    return true;
}

// A sheet done on paper: its number, the time taken and the wrong answers; or only its answers.
// Asked again after a refusal with what was typed and why it was refused, the number marked
// when it was the number.
bool paperDialog(QWidget* parent, const QString& why, bool badNumber, QString& number, int& seconds,
                 int& wrong, bool& answers, bool answersOffered, bool* readInstead) {
    // There are four ways out. Keeping returns true with answers false; asking for the answer
    // sheet returns true with answers true; reading sheets returns false with *readInstead set;
    // giving up returns false with nothing changed. The typed values reach the caller on the two
    // ways that return true.
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("かみで やった ぶん"));
    auto* form = new QFormLayout(&d);
    if (!why.isEmpty()) {
        auto* problem = new SpacedLabel(why, &d);
        problem->setObjectName(QStringLiteral("problem"));
        problem->setStyleSheet(QStringLiteral("color: #b00000;"));
        form->addRow(problem);
    }
    auto* numberBox = new QLineEdit(number, &d);
    numberBox->setObjectName(QStringLiteral("number"));
    numberBox->setPlaceholderText(QStringLiteral("No. 3F7KX2"));
    if (badNumber) {
        // After a refused number the field is framed and its text selected, so that typing
        // replaces it. The focus is given further down, once the form has its rows, and makes the
        // selection ready for use.
        numberBox->setStyleSheet(QStringLiteral("border: 2px solid #b00000;"));
        numberBox->selectAll();
    }
    form->addRow(QStringLiteral("プリントの ばんごう"), numberBox);
    auto* minutes = new QSpinBox(&d);
    minutes->setObjectName(QStringLiteral("minutes"));
    minutes->setRange(0, 99);
    minutes->setSuffix(QStringLiteral(" ふん"));
    // The time is shown in two boxes and put together again on acceptance: 135 seconds become 2
    // and 15, then 2 * 60 + 15. The boxes allow up to 99:59, more than is accepted; keepPaper()
    // sets the real limit.
    minutes->setValue(seconds / 60);
    auto* secs = new QSpinBox(&d);
    secs->setObjectName(QStringLiteral("seconds"));
    secs->setRange(0, 59);
    secs->setSuffix(QStringLiteral(" びょう"));
    secs->setValue(seconds % 60);
    auto* time = new QHBoxLayout;
    time->addWidget(minutes);
    time->addWidget(secs);
    form->addRow(QStringLiteral("かかった じかん"), time);
    auto* wrongBox = new QSpinBox(&d);
    wrongBox->setObjectName(QStringLiteral("wrong"));
    wrongBox->setRange(0, 999);
    wrongBox->setValue(wrong);
    form->addRow(QStringLiteral("まちがえた かず"), wrongBox);
    auto* buttons = new QDialogButtonBox(&d);
    QPushButton* keep = buttons->addButton(QStringLiteral("のこす"), QDialogButtonBox::AcceptRole);
    bool wantAnswers = false;
    if (answersOffered) {
        // A button with the action role does not make the button box emit accepted or rejected, so
        // this one and the reading button below close the dialog through connections of their own.
        // The local flag may be captured by reference because the slot runs while exec() is still
        // in this function.
        QPushButton* key =
            buttons->addButton(QStringLiteral("こたえの プリント"), QDialogButtonBox::ActionRole);
        QObject::connect(key, &QPushButton::clicked, &d, [&] {
            wantAnswers = true;
            d.accept();
        });
    }
    // Sheets scanned or photographed, read instead of typed.
    QPushButton* read =
        buttons->addButton(QStringLiteral("プリントを よみこむ"), QDialogButtonBox::ActionRole);
    read->setObjectName(QStringLiteral("readPaper"));
    // Closing as a rejection makes the dialog return false, which ends the asking loop in
    // paperFrom(). The flag tells askPaper that the reading window is wanted, not that the person
    // gave up.
    QObject::connect(read, &QPushButton::clicked, &d, [&] {
        *readInstead = true;
        d.reject();
    });
    buttons->addButton(QStringLiteral("やめる"), QDialogButtonBox::RejectRole);
    QObject::connect(keep, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(buttons);
    if (badNumber) numberBox->setFocus();
    if (d.exec() != QDialog::Accepted) return false;
    number = numberBox->text();
    seconds = minutes->value() * 60 + secs->value();
    wrong = wrongBox->value();
    answers = wantAnswers;
    return true;
}

// Paints a worksheet's drawing, laid out in twips on the worksheet window, as large as it fits
// under `top` points of the page. A numbered sheet carries its number, and room is left for
// its marks on every page, so that its problems and its answers are printed alike; the marks
// themselves only when `marked`.
void paintWorksheet(QPainter& p, QPagedPaintDevice& device, const sheets::Drawing& d,
                    const QString& heading,
                    const std::optional<sheetnumber::Number>& number = std::nullopt,
                    bool marked = false) {
    // The painter passes through four units here: the device's, points after the first scale,
    // twips for the number and window pixels for the marks. Each scale builds on the one before,
    // so the order of the drawing steps cannot be changed freely. The save and restore keep this
    // from the caller's painter.
    p.save();
    p.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
    const QSizeF area = device.pageLayout().paintRectPoints().size();
    p.setPen(Qt::black);
    p.setFont(pointFont(Face::Gothic, 14, true));
    p.drawText(QRectF(0, 0, area.width(), 24), Qt::AlignLeft | Qt::AlignVCenter, heading);
    constexpr double top = 32;
    // Twips: the sheet left of the window's buttons, or all the marks reach.
    const QSizeF sheet = number ? sheetmarks::extent.size() : QSizeF(10200, 8400);
    // The smaller of the two ratios makes the sheet fit both ways. On an area of 510 by 770
    // points, a sheet of 10200 by 8400 twips gives 510 / 10200 = 0.05 and 738 / 8400, about 0.088;
    // 0.05 is taken and room is left below.
    const double scale =
        std::min(area.width() / sheet.width(), (area.height() - top) / sheet.height());
    p.translate(0, top);
    // paintDrawing takes the scale as an argument and the painter is still in points here. The
    // scaling of the painter itself further down must come after this call, or the drawing would
    // be shrunk twice.
    sheets::paintDrawing(p, d, scale);
    if (number) {
        // The number and the marks stand where the worksheet window puts them.
        p.scale(scale, scale);
        QFont font(QString::fromUtf8(fonts::gothic));
        // One unit of the painter is now a twip, so a nine point letter has to be asked for as 180
        // pixels.
        font.setPixelSize(int(9 * twips::perPoint));
        p.setFont(font);
        const twips::Rect at = Form12::numberPlace;
        p.drawText(QRectF(at.left, at.top, at.width, at.height), Qt::AlignLeft | Qt::AlignVCenter,
                   sheetnumber::printed(*number));
        p.scale(twips::perPixel, twips::perPixel);
        // The marks carry the encoded form of the same number that is printed beside them, so a
        // reading of the marks and a typing of the number lead to the same sheet.
        if (marked) sheetmarks::paint(p, sheetnumber::encode(*number));
    }
    p.restore();
}

}  // namespace

// Builds the widgets, then connects them, then asks for the first view. The constructor does not
// wait for the records: until apply() has a first answer the window shows its loading text with
// the six action buttons disabled. The lambda given to asking_ lets the loading label follow
// whether a question is under way.
RecordsWindow::RecordsWindow(Keeper& keeper, qint64 child, QWidget* parent)
    : QWidget(parent, Qt::Window), asking_(*this, keeper, [this](bool) { waiting(); }) {
    setObjectName(QStringLiteral("RecordsWindow"));
    takeSchoolTargets(keeper.schoolTargets());
    // Targets read later reach an open window through this signal. reload() then works the summary
    // and the chart out again from the runs already held, with no new question to the records.
    // With this window as context, the connection ends when the window is destroyed.
    connect(&keeper, &Keeper::schoolTargetsRead, this, [this, &keeper] {
        takeSchoolTargets(keeper.schoolTargets());
        reload();
    });
    setWindowTitle(QStringLiteral("きろく"));
    setWindowIcon(QIcon(QStringLiteral(":/hyakumasu-64.png")));
    setFont(fonts::font({Face::Mincho, 9, false}));
    setFixedSize(twips::toPixels(innerWidth, innerHeight));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ui::toColor(colours::windowBack));
    setPalette(pal);
    setAutoFillBackground(true);

    ui::makeLabel(this, QStringLiteral("childLabel"), childLabelPlace, QStringLiteral("なまえ"),
                  {.font = {Face::Mincho, 12, true}, .align = Qt::AlignVCenter | Qt::AlignLeft});
    childBox = new QComboBox(this);
    childBox->setObjectName(QStringLiteral("childBox"));
    childBox->setAccessibleName(QStringLiteral("なまえ"));
    ui::place(childBox, childBoxPlace);
    ui::setFont(childBox, textFont);

    ui::makeLabel(this, QStringLiteral("unitLabel"), unitLabelPlace, QStringLiteral("もんだい"),
                  {.font = {Face::Mincho, 12, true}, .align = Qt::AlignVCenter | Qt::AlignLeft});
    unitBox = new QComboBox(this);
    unitBox->setObjectName(QStringLiteral("unitBox"));
    unitBox->setAccessibleName(QStringLiteral("もんだい"));
    ui::place(unitBox, unitBoxPlace);
    ui::setFont(unitBox, textFont);
    // The style's own popup opens around the chosen item and is as tall as the whole list, off
    // the screen with fifty pairs; a list of its own keeps to twenty rows and scrolls.
    unitBox->setStyle(new ListedPopupStyle(unitBox));
    unitBox->setMaxVisibleItems(20);
    // Lists the choices with none counted as played, so the box is filled before the records
    // answer. apply() fills it again once a view brings the played ones.
    fillUnits({});

    printButton = new ui::GraphicalButton(this, QStringLiteral("printButton"), printPlace,
                                          QStringLiteral("いんさつ"), greenFace, buttonFont);
    exportButton = new ui::GraphicalButton(this, QStringLiteral("exportButton"), exportPlace,
                                           QStringLiteral("CSV に かきだす"), yellowFace,
                                           {Face::Mincho, 11, true});
    exportButton->setToolTip(QStringLiteral("みんなの きろくを CSV ファイルに かきだします"));
    closeButton =
        new ui::GraphicalButton(this, QStringLiteral("closeButton"), closePlace,
                                QStringLiteral("もどる"), colours::backButton, buttonFont);

    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // Beside the plot, one entry a line, so that every entry has room for its whole name.
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setFont(fonts::font({Face::Gothic, 10, false}));
    chart->setTitleFont(fonts::font({Face::Gothic, 12, true}));
    // Both axes are category axes because their labels stand at chosen values and are words, dates
    // below and minutes with seconds at the side. buildChart() picks the axes by their orientation
    // and writes the labels anew each time.
    auto* x = new QCategoryAxis;
    x->setObjectName(QStringLiteral("days"));
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setLabelsFont(fonts::font({Face::Gothic, 9, false}));
    x->setTitleText(QStringLiteral("ひづけ"));
    x->setTitleFont(fonts::font({Face::Gothic, 10, false}));
    x->setGridLineVisible(true);
    auto* y = new QCategoryAxis;
    y->setObjectName(QStringLiteral("times"));
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y->setLabelsFont(fonts::font({Face::Gothic, 9, false}));
    y->setTitleText(QStringLiteral("じかん"));
    y->setTitleFont(fonts::font({Face::Gothic, 10, false}));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    // The object names given to the six series are how buildChart() finds them again. It uses the
    // found series without a test for null, so a name changed here has to be changed there too.
    auto* target = new QLineSeries;
    target->setObjectName(QStringLiteral("target"));
    target->setPen(QPen(targetColour, 2, Qt::DashLine));
    auto* line = new QLineSeries;
    line->setObjectName(QStringLiteral("time"));
    line->setName(QStringLiteral("その日の いちばん"));
    line->setPen(QPen(lineColour, 2));
    auto* clean = new QScatterSeries;
    clean->setObjectName(QStringLiteral("clean"));
    clean->setName(QStringLiteral("ぜんぶ せいかい"));
    clean->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    clean->setColor(cleanColour);
    clean->setBorderColor(cleanColour.darker(140));
    auto* wrong = new QScatterSeries;
    wrong->setObjectName(QStringLiteral("wrong"));
    wrong->setName(QStringLiteral("まちがい あり"));
    wrong->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    wrong->setColor(wrongColour);
    wrong->setBorderColor(wrongColour.darker(140));
    auto* best = new QScatterSeries;
    best->setObjectName(QStringLiteral("best"));
    best->setName(QStringLiteral("じこベスト"));
    best->setMarkerShape(QScatterSeries::MarkerShapeStar);
    best->setColor(bestColour);
    best->setBorderColor(bestColour.darker(160));
    auto* paper = new QScatterSeries;
    paper->setObjectName(QStringLiteral("paper"));
    paper->setName(QStringLiteral("かみで やった"));
    paper->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    paper->setColor(paperColour);
    paper->setBorderColor(paperColour.darker(140));
    // A series can be attached to an axis once both belong to the chart, so the axes were added
    // above and each series is added before it is attached. A series left unattached would not
    // follow the ranges that buildChart() sets.
    for (QXYSeries* s :
         std::initializer_list<QXYSeries*>{target, line, clean, wrong, best, paper}) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
    chartView = new QChartView(chart, this);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setAccessibleName(QStringLiteral("じかんの グラフ"));
    chartView->setRenderHint(QPainter::Antialiasing);
    ui::place(chartView, chartPlace);

    // Until the records first answer, the window says that it is reading them, not that there
    // are none, and shows nothing that would stand for a result.
    empty =
        ui::makeLabel(this, QStringLiteral("empty"), chartPlace, QStringLiteral("よみこみちゅう…"),
                      {.font = {Face::Gothic, 16, true}, .align = Qt::AlignCenter});
    // The label lies over the chart and stays there for as long as there is nothing to draw. Mouse
    // events pass through it to what lies beneath.
    empty->setAttribute(Qt::WA_TransparentForMouseEvents);

    missTitle = ui::makeLabel(this, QStringLiteral("missTitle"), missTitlePlace,
                              QStringLiteral("まちがえた ところ"),
                              {.font = {Face::Gothic, 11, true}, .align = Qt::AlignCenter});
    missGrid = new MissGrid(this);
    ui::place(missGrid, missGridPlace);
    missNote = ui::makeLabel(
        this, QStringLiteral("missNote"), missNotePlace, {},
        {.font = {Face::Gothic, 10, false}, .align = Qt::AlignHCenter | Qt::AlignTop});
    missNote->setWordWrap(true);

    summary = ui::makeLabel(
        this, QStringLiteral("summary"), summaryPlace, {},
        {.font = {Face::Gothic, 12, true}, .align = Qt::AlignVCenter | Qt::AlignLeft});

    // In the free space at the end of the summary's line, so that it covers nothing.
    printing = ui::makeLabel(
        this, QStringLiteral("printing"), printingPlace, QStringLiteral("いんさつ しています…"),
        {.font = {Face::Gothic, 12, true}, .align = Qt::AlignVCenter | Qt::AlignRight});
    printing->hide();
    // In the same free space; a print under way is said instead.
    loading = ui::makeLabel(
        this, QStringLiteral("loading"), printingPlace, QStringLiteral("よみこみちゅう…"),
        {.font = {Face::Gothic, 12, true}, .align = Qt::AlignVCenter | Qt::AlignRight});
    loading->hide();
    partial = ui::makeLabel(
        this, QStringLiteral("partial"), printingPlace, {},
        {.font = {Face::Gothic, 10, false}, .align = Qt::AlignVCenter | Qt::AlignRight});
    partial->hide();
    // Also there: what was just kept, for a while.
    note = ui::makeLabel(
        this, QStringLiteral("note"), printingPlace, {},
        {.font = {Face::Gothic, 12, true}, .align = Qt::AlignVCenter | Qt::AlignRight});
    note->hide();
    // One timer serves every message: say() starts it again, so a second message gets its full
    // eight seconds instead of the rest of the first one's. When it runs out, waiting() lets the
    // text of the partial label return to the shared place.
    noteTimer_.setSingleShot(true);
    noteTimer_.setInterval(8000);
    connect(&noteTimer_, &QTimer::timeout, this, [this] {
        note->hide();
        waiting();
    });
    printJob = new PrintJob(windowTitle(), this);
    // Slots run in the order they were connected. The printing label has to be shown or hidden
    // first, because waiting(), connected last for this signal, reads its state to decide about
    // the other labels in that place.
    connect(printJob, &PrintJob::busyChanged, printing, &QWidget::setVisible);
    connect(printJob, &PrintJob::busyChanged, note, [this](bool busy) {
        if (busy) note->hide();
    });
    connect(printJob, &PrintJob::busyChanged, this, &RecordsWindow::waiting);
    connect(printJob, &PrintJob::finished, this, &RecordsWindow::printed);

    model = new RunTable(this);
    table = new QTableView(this);
    table->setObjectName(QStringLiteral("runTable"));
    table->setAccessibleName(QStringLiteral("きろくの ひょう"));
    table->setModel(model);
    ui::place(table, tablePlace);
    ui::setFont(table, textFont);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->horizontalHeader()->setFont(fonts::font({Face::Gothic, 11, true}));
    table->verticalHeader()->setDefaultSectionSize(twips::toPixels(330));
    // The widths add up to 14400 twips in a table of 14760. The last column is stretched and takes
    // up what the others leave over.
    const std::array<double, RunTable::columns> widths = {2500, 4700, 1200, 1100, 1300, 2300, 1300};
    for (int c = 0; c < RunTable::columns; ++c)
        table->setColumnWidth(c, twips::toPixels(widths[static_cast<std::size_t>(c)]));
    table->horizontalHeader()->setStretchLastSection(true);

    repeatButton = new ui::GraphicalButton(this, QStringLiteral("repeatButton"), repeatPlace,
                                           QStringLiteral("おなじ もんだいで もういちど"),
                                           greenFace, {Face::Mincho, 11, true});
    repeatButton->setToolTip(QStringLiteral("ひょうで えらんだ もんだいを もういちど やります"));
    planButton = new ui::GraphicalButton(this, QStringLiteral("planButton"), planPlace,
                                         QStringLiteral("けいかくを つくる"), yellowFace,
                                         {Face::Mincho, 11, true});
    todayButton = new ui::GraphicalButton(this, QStringLiteral("todayButton"), todayPlace,
                                          QStringLiteral("きょうの プリント"), greenFace,
                                          {Face::Mincho, 11, true});
    todayButton->setToolTip(QStringLiteral("けいかくの プリントと その こたえを いんさつします"));
    todayButton->hide();
    planStatus = ui::makeLabel(
        this, QStringLiteral("planStatus"), planStatusPlace, {},
        {.font = {Face::Gothic, 11, true}, .align = Qt::AlignVCenter | Qt::AlignLeft});
    planOnly = new QCheckBox(QStringLiteral("この プリントだけ"), this);
    planOnly->setObjectName(QStringLiteral("planOnly"));
    // Checked before the toggled signal is connected further down, so this does not set off a
    // reload while the window is still being built.
    planOnly->setChecked(true);
    ui::place(planOnly, planOnlyPlace);
    ui::setFont(planOnly, {Face::Gothic, 10, false});
    paperButton = new ui::GraphicalButton(this, QStringLiteral("paperButton"), paperPlace,
                                          QStringLiteral("かみで やった ぶん"), yellowFace,
                                          {Face::Mincho, 11, true});
    paperButton->setToolTip(
        QStringLiteral("プリントで やった じかんと まちがいを いれます。こたえも みられます"));
    targetButton =
        new ui::GraphicalButton(this, QStringLiteral("targetButton"), targetPlace,
                                QStringLiteral("もくひょう"), yellowFace, {Face::Mincho, 11, true});
    targetButton->setToolTip(
        QStringLiteral("がくねんの もくひょうと じぶんの もくひょうを きめます"));
    connect(targetButton, &QPushButton::clicked, this, &RecordsWindow::targetClick);
    connect(repeatButton, &QPushButton::clicked, this, &RecordsWindow::repeatChosen);
    connect(planButton, &QPushButton::clicked, this, &RecordsWindow::planClick);
    connect(todayButton, &QPushButton::clicked, this, &RecordsWindow::printToday);
    connect(paperButton, &QPushButton::clicked, this, &RecordsWindow::paperClick);
    connect(planOnly, &QCheckBox::toggled, this, [this] { reload(); });

    // This answers choices made by the person. Code that fills or sets the box blocks its signals,
    // since otherwise showing an answer would ask the next question. An index of -1 means that
    // nothing is chosen.
    connect(childBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) showChild(childBox->itemData(i).toLongLong());
    });
    connect(unitBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0) return;
        // Undoes key(): 3100 becomes unit 3 and 100 problems. The index was tested first because
        // an item that does not exist has no data and would give unit 0.
        const int k = unitBox->itemData(i).toInt();
        showUnit(k / 1000, k % 1000);
    });
    connect(printButton, &QPushButton::clicked, this, &RecordsWindow::print);
    connect(exportButton, &QPushButton::clicked, this, &RecordsWindow::exportCsv);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    // From here on the questions to the person are function members. The rest of the window calls
    // these and not the dialogs, so one can be replaced without a change to the code that uses its
    // answer.
    offerPdf = [this](const QString& why) {
        return QMessageBox::question(
                   this, windowTitle(),
                   why + QStringLiteral("\n\nかわりに PDF ファイルとして保存しますか？")) ==
               QMessageBox::Yes;
    };
    const auto offered = [](const QString& stem, const char* suffix) {
        return savefile::suggestedPath(stem, QString::fromLatin1(suffix), QDate::currentDate());
    };
    // pdfName_ is read when the dialog opens, not when this is set up. print() and printToday()
    // each set it first, so the suggested name fits what was being printed.
    choosePdfPath = [this, offered] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("PDF ファイルに保存"),
                                            offered(pdfName_, "pdf"),
                                            QStringLiteral("PDF ファイル (*.pdf)"));
    };
    chooseCsvPath = [this, offered] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("CSV ファイルに かきだす"),
                                            offered(QStringLiteral("きろく"), "csv"),
                                            QStringLiteral("CSV ファイル (*.csv)"));
    };
    tell = [this](const QString& message) {
        QMessageBox::information(this, windowTitle(), message);
    };
    askPlan = [this](const PlanOffer& offer, int& days, bool& halfTime) {
        return planDialog(this, offer, days, halfTime);
    };
    askPaper = [this](const QString& why, bool badNumber, QString& number, int& seconds, int& wrong,
                      bool& answers) {
        // The answer sheet is printed by the children's windows; the teacher's have none.
        bool read = false;
        const bool kept = paperDialog(this, why, badNumber, number, seconds, wrong, answers,
                                      drillsOffered_, &read);
        // The paper dialog has closed, but paperFrom() is still waiting for this function's
        // answer. A timer of zero opens the reading window after that call has ended and control
        // is back in the event loop.
        if (read) QTimer::singleShot(0, this, &RecordsWindow::openPaperReview);
        return kept;
    };
    askTargets = [this](const TargetOffer& offer, const QString& why, TargetAnswer& answer) {
        return targetDialog(this, offer, why, answer);
    };
    // The refusing button is the default, so pressing Enter leaves things as they are. The result
    // is true when the yes button itself was clicked and false for other ways of closing the box.
    confirm = [this](const QString& question, const QString& yes, const QString& no) {
        QMessageBox box(QMessageBox::Question, windowTitle(), question, QMessageBox::NoButton,
                        this);
        QPushButton* yesButton = box.addButton(yes, QMessageBox::AcceptRole);
        box.setDefaultButton(box.addButton(no, QMessageBox::RejectRole));
        box.exec();
        return box.clickedButton() == yesButton;
    };

    // That chartView is hidden also serves as the sign that no answer has come yet: apply() tests
    // it to do its first-time work. Code that hides the chart for another reason would make that
    // work run again.
    for (QWidget* w : std::initializer_list<QWidget*>{chartView, missGrid, missTitle, planOnly})
        w->hide();
    // Nothing to print, repeat or plan on before the child's runs are known.
    for (QWidget* w : actions()) w->setEnabled(false);
    fillChildren();
    // The given unit and count are a fallback. With latest set, read() replaces them by those of
    // the child's last run when there is one.
    load(child, true, true, unit_, problems_);
}

// The buttons that need a loaded view, disabled by the constructor and enabled together by the
// first apply(). Whether one of them is visible is a separate matter, settled in showPlan() and
// offerDrills().
std::array<QWidget*, 6> RecordsWindow::actions() const {
    return {printButton, exportButton, repeatButton, planButton, paperButton, targetButton};
}

void RecordsWindow::fillUnits(const QSet<int>& played) {
    // Clearing and filling the box changes its current index several times, and each change would
    // start a load. The blocker works until the function ends and so covers the setting of the
    // index at the end as well.
    const QSignalBlocker block(unitBox);
    const QVariant shown = unitBox->currentData();
    unitBox->clear();
    // Those the child has played first, the rest after a line.
    for (const bool wasPlayed : {true, false}) {
        // The line is added when the first pass listed something, so a child without runs gets a
        // plain list. It counts as an item but carries none of the keys, so findData() does not
        // land on it.
        if (!wasPlayed && unitBox->count() > 0) unitBox->insertSeparator(unitBox->count());
        for (const auto& [u, count] : choices())
            if (played.contains(key(u, count)) == wasPlayed)
                unitBox->addItem(history::unitCaption(u, count), key(u, count));
    }
    // The choice shown before the refill is put back by its data, because its position may have
    // moved: a unit played for the first time goes from the lower part of the list to the upper.
    if (const int i = unitBox->findData(shown); i >= 0) unitBox->setCurrentIndex(i);
}

// In a window bound to one child the list holds that child alone. The guest is added when missing,
// but with one child only if that child was not found; the box therefore has at least one entry,
// which apply() relies on when it falls back to the guest.
void RecordsWindow::fillChildren() {
    const QSignalBlocker block(childBox);
    childBox->clear();
    for (const Child& c : children_)
        if (!oneChild_ || c.id == wanted_) childBox->addItem(c.name, c.id);
    if (childBox->findData(guestId) < 0 && (!oneChild_ || childBox->count() == 0))
        childBox->addItem(QStringLiteral("ゲスト"), guestId);
}

QString RecordsWindow::childName() const {
    for (const Child& c : children_)
        if (c.id == child_) return c.name;
    return QStringLiteral("ゲスト");
}

int RecordsWindow::grade() const {
    for (const Child& c : children_)
        if (c.id == child_) return c.grade;
    return 0;  // the guest has no grade, so no target
}

// The last unit of the new child is looked up; the unit now on view stays when the child has no
// runs yet. The children themselves are not read again.
void RecordsWindow::showChild(qint64 child) {
    load(child, false, true, unit_, problems_);
}

// Collects what the window shows for one child and unit, from the store and the arguments alone,
// without touching members or widgets. load() asks for it after a choice, and change() asks for it
// in the same piece of work as a write.
RecordsWindow::View RecordsWindow::read(Store& s, qint64 child, bool withChildren,
                                        const QList<Child>& known, bool latest, int unit,
                                        int problems, bool withPlayed) {
    View v;
    v.withChildren = withChildren;
    if (withChildren) {
        v.children = s.children();
    }
    const QList<Child>& list = withChildren ? v.children : known;
    // A child that is no longer in the list is answered with the guest's records. The id used is
    // put into the view, so apply() shows the child whose runs were really read and not the one
    // asked for.
    const bool named =
        std::any_of(list.begin(), list.end(), [child](const Child& c) { return c.id == child; });
    v.child = named ? child : guestId;
    v.unit = unit;
    v.problems = problems;
    // When there is no last run, the unit and count passed in stay in force and the list of runs
    // may come out empty.
    if (latest)
        if (const auto last = s.latest(v.child)) {
            v.unit = last->unit;
            v.problems = last->problems;
        }
    v.runs = s.runs(v.child, v.unit, v.problems);
    if (withPlayed) {
        // Played choices are worked out when asked for, since that takes one reading of runs per
        // choice. The pair on view uses the runs already read above. When it is not asked for, the
        // optional stays empty, which tells apply() to leave the unit box as it is.
        v.played.emplace();
        for (const auto& [u, p] : choices())
            if (u == v.unit && p == v.problems ? !v.runs.isEmpty()
                                               : !s.runs(v.child, u, p).isEmpty())
                v.played->insert(key(u, p));
    }
    // A store may keep no plans and gives a null pointer then. That is passed on as plansKept, by
    // which showPlan() hides the buttons for plans and targets.
    PlanStore* plans = s.plans();
    v.plansKept = plans != nullptr;
    if (plans) {
        v.plan = plans->plan(v.child);
        v.targets = plans->targets();
    }
    // The plan may be of another unit than the one on view, and its progress is shown all the
    // same, so its runs are collected apart. They are gathered over the counts that countsOf()
    // names, and the runs read above are used again where one of them is the pair on view.
    if (v.plan)
        for (const int count : countsOf(*v.plan))
            v.planRuns += v.plan->unit == v.unit && count == v.problems
                              ? v.runs
                              : s.runs(v.child, v.plan->unit, count);
    return v;
}

template <class T>
void RecordsWindow::ask(std::function<T(Store&)> work, T failed, std::function<void(T)> done) {
    // Wraps a question so that loaded is emitted once the answer has been used and no other
    // question is under way. Several quick choices thus end in one signal after the last. The
    // failed value is what the caller gets when the records cannot answer, so it must be one that
    // done can tell apart or show.
    asking_.ask<T>(std::move(work), std::move(failed), [this, done = std::move(done)](T answer) {
        done(std::move(answer));
        if (!asking_.busy()) emit loaded();
    });
}

// Settles who has the shared place at the end of the summary line: a print first, then loading,
// then the note, then the partial text. isHidden() tells whether a label itself was hidden and
// does not depend on the window being on screen, which isVisible() does. It has to be called after
// a change to any of the four.
void RecordsWindow::waiting() {
    loading->setVisible(asking_.busy() && printing->isHidden());
    if (loading->isVisible()) note->hide();
    partial->setVisible(!partial->text().isEmpty() && loading->isHidden() && printing->isHidden() &&
                        note->isHidden());
}

void RecordsWindow::sayPartial(const QString& text) {
    // The text is kept even if another label has the place now; waiting() shows it once the place
    // is free. An empty text takes the label away.
    partial->setText(text);
    partial->setAccessibleName(text);
    waiting();
}

void RecordsWindow::say(const QString& text) {
    // The text is set even while a print or a load has the place, but it is not shown then. The
    // timer starts either way, so the text's time also runs while it is hidden.
    note->setText(text);
    note->setVisible(printing->isHidden() && loading->isHidden());
    noteTimer_.start();
    waiting();
}

void RecordsWindow::offerDrills(bool offered) {
    // The plan buttons depend on this flag too, so showPlan() has to run again. Its argument is
    // worked out by the same rule as in reload(): the plan's unit and count are the ones on view.
    drillsOffered_ = offered;
    repeatButton->setVisible(offered);
    showPlan(plan_ && plan_->unit == unit_ && plan_->problems == problems_);
}

void RecordsWindow::load(qint64 child, bool withChildren, bool latest, int unit, int problems) {
    // Only the view asked for last is shown: a choice changed again meanwhile wins.
    const int mine = ++asked_;
    // The child asked for is noted at once, while child_ changes when the answer comes. showUnit()
    // uses wanted_, so a unit chosen while another child is loading is looked up for that new
    // child.
    wanted_ = child;
    // The work gets copies of what it needs, because members may change while the question is
    // waiting.
    const QList<Child> known = children_;
    // Used when the records cannot answer: the child and unit asked for, with no runs. apply()
    // then shows an empty view and the person's choice stays in the boxes.
    View failed;
    failed.child = child;
    failed.unit = unit;
    failed.problems = problems;
    // A choice of unit leaves the list as it is; anything else may change what was played.
    ask<View>(
        [=](Store& s) {
            return read(s, child, withChildren, known, latest, unit, problems, latest);
        },
        failed,
        [this, mine](const View& v) {
            if (mine == asked_) apply(v);
        });
}

// Takes over one answer. The order matters: children before the child is looked up in the box,
// unit and count before the unit box is set, and the members before reload(), which draws from
// them.
void RecordsWindow::apply(const View& v) {
    if (chartView->isHidden()) {
        empty->setText(QStringLiteral("まだ きろくが ありません"));
        chartView->show();
        missTitle->show();
        for (QWidget* w : actions()) w->setEnabled(true);
    }
    if (v.withChildren) {
        children_ = v.children;
        fillChildren();
    }
    child_ = v.child;
    // The child may be missing from the box although read() found it, since a window bound to one
    // child lists that one alone. The guest takes its place then, so the box and child_ do not
    // disagree.
    int i = childBox->findData(child_);
    if (i < 0) {
        child_ = guestId;
        i = childBox->findData(guestId);
    }
    {
        const QSignalBlocker block(childBox);
        childBox->setCurrentIndex(i);
    }
    unit_ = v.unit;
    problems_ = v.problems;
    if (v.played) fillUnits(*v.played);
    {
        const QSignalBlocker block(unitBox);
        const int u = unitBox->findData(key(unit_, problems_));
        if (u >= 0) unitBox->setCurrentIndex(u);
    }
    // The runs are stored unfiltered here. reload() makes runs_ from them, so the box for the
    // plan's sheet can be ticked and unticked without asking the records again.
    unitRuns_ = v.runs;
    plansKept_ = v.plansKept;
    // The view brings the family's part of the targets. The school's part comes from the keeper
    // through takeSchoolTargets() and is left untouched.
    targets_.family = v.targets;
    plan_ = v.plan;
    planRuns_ = v.planRuns;
    reload();
}

// The window deletes itself when it is closed. A caller that keeps the pointer beyond that has to
// learn of the deletion, for example through a QPointer.
RecordsWindow* RecordsWindow::open(Keeper& keeper, qint64 child, QWidget* parent) {
    auto* w = new RecordsWindow(keeper, child, parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

void RecordsWindow::reopen(qint64 child) {
    // The children are read again as well, so names added or changed since the last showing
    // appear.
    load(child, true, true, unit_, problems_);
}

void RecordsWindow::showUnit(int unit, int problems) {
    load(wanted_, false, false, unit, problems);
}

void RecordsWindow::takeSchoolTargets(const SchoolTargets& school) {
    targets_.school = school.entries;
    // Problems go to the log when they differ from those already known, so reading the same
    // settings again does not repeat the lines. The new list is stored after the comparison, since
    // storing it first would make the two equal.
    if (school.problems != targetProblems_)
        for (const QString& p : school.problems) qWarning().noquote() << p;
    targetProblems_ = school.problems;
}

void RecordsWindow::reload() {
    // Works out everything on view from the members, with no question to the records, so it can be
    // called after a tick or a change of targets. It begins from the full list because the plan's
    // filter below removes runs from runs_.
    runs_ = unitRuns_;
    const bool planShown = plan_ && plan_->unit == unit_ && plan_->problems == problems_;
    showPlan(planShown);
    // The filter needs three things: the plan's unit is on view, the box is ticked, and the plan's
    // sheet is valid. The graph, table, misses and best time below are then those of that one
    // sheet.
    if (planShown && planOnly->isChecked() && valid(plan_->sheet)) {
        const Sheet planSheet = plan_->sheet;
        runs_.removeIf([&planSheet](const Run& r) { return !(r.sheet == planSheet); });
    }
    days_ = graphSeries(runs_);
    model->setRuns(runs_);
    buildChart();

    const bool squaresUnit = unit_ >= squares::firstUnit && unit_ <= squares::lastUnit;
    // When there is no map for the unit and its runs, an empty one is shown in its place, so the
    // grid and a printed sheet do not keep the misses of the unit seen before.
    const HeatMap misses = heatMap(unit_, runs_).value_or(HeatMap{});
    missGrid->setSign(signOf(unit_));
    missGrid->setMisses(misses);
    missGrid->setVisible(squaresUnit);
    if (squaresUnit) {
        missNote->setText(misses.max == 0 ? QStringLiteral("まだ まちがいは ありません")
                                          : QStringLiteral("こい いろほど よく まちがえた"));
    } else {
        // No grid for mixed problems: the ones missed most, in words.
        std::map<QString, int> counts;
        for (const Run& r : runs_)
            for (const Fact& f : r.wrong) ++counts[history::factText(f)];
        std::vector<std::pair<int, QString>> most;
        // Counts are stored as negatives so that the plain ascending sort puts the most missed
        // first: -3 comes before -1. Problems missed equally often follow in the order of their
        // text, and the sign is turned back where the line is written.
        for (const auto& [text, n] : counts) most.emplace_back(-n, text);
        std::sort(most.begin(), most.end());
        QStringList lines;
        for (std::size_t i = 0; i < most.size() && i < 8; ++i)
            lines << QStringLiteral("%1　…　%2かい").arg(most[i].second).arg(-most[i].first);
        missNote->setText(lines.isEmpty() ? QStringLiteral("まだ まちがいは ありません")
                                          : lines.join(QLatin1Char('\n')));
    }
    // Without a grid the note takes the grid's place as well as its own: 4560 + 480 = 5040 twips,
    // enough for the lines of the list. It is placed at each reload because the unit may have
    // changed between the two kinds.
    ui::place(missNote, squaresUnit ? missNotePlace
                                    : twips::Rect{missGridPlace.left, missGridPlace.top,
                                                  missGridPlace.width, 5040});

    QStringList parts;
    const int target = targetTime();
    // -1 stands for no passed run so far. Runs with mistakes do not count, however fast, while
    // passed paper runs do. The runs have been filtered by now, so with the plan's box ticked this
    // is the best time on the plan's sheet.
    int bestSeconds = -1;
    for (const Run& r : runs_)
        if (r.ending == Ending::Passed && (bestSeconds < 0 || r.seconds < bestSeconds))
            bestSeconds = r.seconds;
    if (bestSeconds >= 0)
        parts << QStringLiteral("じこベスト %1").arg(history::shortTime(bestSeconds));
    if (target > 0) parts << QStringLiteral("もくひょう %1").arg(history::shortTime(target));
    if (!targetProblems_.isEmpty())
        parts << QStringLiteral("もくひょうの せっていに よめない ところが あります");
    parts << QStringLiteral("れんしゅう %1かい").arg(runs_.size());
    summary->setText(parts.join(QStringLiteral("　　")));
}

void RecordsWindow::buildChart() {
    QChart* chart = chartView->chart();
    const auto series = chart->series();
    // The series live as long as the chart and have their points replaced, so this looks them up
    // by the names given in the constructor. The cast holds because the constructor adds nothing
    // but line and scatter series.
    const auto find = [&](const char* name) {
        for (QAbstractSeries* s : series)
            if (s->objectName() == QLatin1String(name)) return static_cast<QXYSeries*>(s);
        return static_cast<QXYSeries*>(nullptr);
    };
    auto* x = static_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).first());
    auto* y = static_cast<QCategoryAxis*>(chart->axes(Qt::Vertical).first());

    chart->setTitle(QStringLiteral("%1さんの じかん　%2　%3もん")
                        .arg(childName(), history::unitName(unit_))
                        .arg(history::askedCount(unit_, problems_)));
    // Finished paper runs are drawn from runs_ and not from days_, so both have to be without
    // anything to draw before the chart is called empty.
    empty->setVisible(days_.empty() && std::none_of(runs_.begin(), runs_.end(), [](const Run& r) {
                          return r.source == Source::Paper && r.finished();
                      }));

    QList<QPointF> line, clean, wrong, best, paper;
    // The first and last day begin as those of the graph's days and are widened by the finished
    // paper runs. With neither there is no valid date, and today stands for both, so the axes
    // below still get a range.
    QDate first = days_.empty() ? QDate() : days_.front().day;
    QDate last = days_.empty() ? QDate() : days_.back().day;
    for (const Run& r : runs_) {
        if (r.source != Source::Paper || !r.finished()) continue;
        const QDate d = r.started.date();
        if (!first.isValid() || d < first) first = d;
        if (!last.isValid() || d > last) last = d;
    }
    if (!first.isValid()) first = last = QDate::currentDate();
    // A second pass, because positions count days from first, and a later paper run in the list
    // may still have moved first to an earlier day.
    for (const Run& r : runs_)
        if (r.source == Source::Paper && r.finished())
            paper << QPointF(static_cast<double>(first.daysTo(r.started.date())), r.seconds);
    // The time axis covers at least a minute, so a chart of very short times, or of none, still
    // has a sensible scale.
    int top = 60;
    for (const auto& d : days_) {
        // Days are placed by their distance from the first one, so gaps in practice show as gaps.
        // With 1 May first, a time of 90 seconds on 4 May stands at (3, 90). A personal best is
        // put in its own series in addition to the one for right or wrong.
        const QPointF p(static_cast<double>(first.daysTo(d.day)), d.seconds);
        line << p;
        (d.passed ? clean : wrong) << p;
        if (d.best) best << p;
        top = std::max(top, d.seconds);
    }
    for (const QPointF& p : paper) top = std::max(top, static_cast<int>(p.y()));
    const int target = targetTime();
    // The target counts towards the height, since its line would otherwise lie outside the plot
    // while every time was faster than it.
    top = std::max(top, target);

    const auto span = static_cast<double>(first.daysTo(last));
    // Room at both sides, at least half a day. A single day has a span of 0 and would give a range
    // without width; this way it runs from -0.5 to 0.5. A span of 60 days gets 1.8.
    const double pad = std::max(0.5, span * 0.03);
    find("time")->replace(line);
    find("clean")->replace(clean);
    find("wrong")->replace(wrong);
    find("best")->replace(best);
    find("paper")->replace(paper);
    // A series without points keeps its entry in the legend, so the entry is hidden by hand when
    // there are no paper runs. The target's entry gets the same treatment below.
    for (QLegendMarker* m : chart->legend()->markers(find("paper"))) m->setVisible(!paper.empty());
    QXYSeries* targetLine = find("target");
    targetLine->setName(target > 0 ? QStringLiteral("もくひょう %1").arg(history::shortTime(target))
                                   : QString());
    // The target is a level line from one edge of the plot to the other, so its ends use the same
    // pad as the axis range set further down.
    targetLine->replace(target > 0 ? QList<QPointF>{{-pad, static_cast<double>(target)},
                                                    {span + pad, static_cast<double>(target)}}
                                   : QList<QPointF>{});
    // Many days make small marks, so the line stays visible between them.
    const double mark = days_.size() > 60 ? 6 : days_.size() > 20 ? 9 : 12;
    static_cast<QScatterSeries*>(find("clean"))->setMarkerSize(mark);
    static_cast<QScatterSeries*>(find("wrong"))->setMarkerSize(mark + 2);
    static_cast<QScatterSeries*>(find("best"))->setMarkerSize(mark * 1.6);
    static_cast<QScatterSeries*>(find("paper"))->setMarkerSize(mark);
    for (QLegendMarker* m : chart->legend()->markers(targetLine)) m->setVisible(target > 0);

    // Dates at whole days, at most eight of them; over two months and more, at the first of
    // the months. The year only when the days cross one.
    clearLabels(x);
    const bool oneYear = first.year() == last.year();
    const auto label = [&](const QDate& d) {
        x->append(
            QLocale::c().toString(d, oneYear ? QStringLiteral("M/d") : QStringLiteral("yy/M/d")),
            static_cast<double>(first.daysTo(d)));
    };
    // In a category axis a label closes the stretch that begins at the start value or the label
    // before. Starting left of the visible range lets the first label stand at day 0 with its
    // stretch reaching out of sight. It is set while the axis has no labels.
    x->setStartValue(-pad - 1);
    if (span < 62) {
        // Both ends count as days, hence the + 1. A span of 20 days gives 21 / 8, rounded up to 3,
        // and labels at 0, 3 and so on to 18. A single day gives a step of 1 and one label.
        const int dayStep = std::max(1, static_cast<int>(std::ceil((span + 1) / 8)));
        for (int d = 0; d <= static_cast<int>(span); d += dayStep) label(first.addDays(d));
    } else {
        // Counts the months touched, both ends included. From 10 January to 5 June there are 6,
        // the step is (6 + 7) / 8 = 1, and the labels stand at the first of February to June. The
        // first month is passed over because its first day would usually lie left of the graph; 20
        // months give a step of 3.
        const int months = (last.year() - first.year()) * 12 + last.month() - first.month() + 1;
        const int monthStep = std::max(1, (months + 7) / 8);
        for (QDate d = QDate(first.year(), first.month(), 1).addMonths(1); d <= last;
             d = d.addMonths(monthStep))
            label(d);
    }
    x->setRange(-pad, span + pad);

    clearLabels(y);
    // Fifteen per cent of room is left above the slowest time or the target so that marks are not
    // cut at the edge. A top of 60 gives 69, and timeStep() then sets labels ten seconds apart.
    const int yTop = static_cast<int>(std::ceil(top * 1.15));
    const int step = timeStep(yTop);
    // Lies below 0 for the same reason as on the day axis: the label for zero needs a stretch that
    // ends at it. The range set last hides the part below zero.
    y->setStartValue(-1);
    for (int s = 0; s <= yTop; s += step) y->append(history::shortTime(s), s);
    y->setRange(0, yTop);
}

// ---- printing ---------------------------------------------------------------------------

namespace {
// Rows of the table on the first page, under the graph, and on each page after it: as many as
// fit on A4 and on Letter alike, so the count of pages is known before the paper is.
constexpr int firstPageRows = 30;
constexpr int otherPageRows = 45;
constexpr double headHeight = 50;        // points: the title and the line under it
constexpr double chartHeight = 250;      // points
constexpr QSizeF chartPixels(650, 370);  // the graph as laid out for paper, about as on screen
// Shares of the page's width in the order of the table's columns. They add up to 1, which makes
// the rows end at the right edge of the printable area; a change to one has to be taken from
// another.
const std::array<double, RunTable::columns> columnShare = {0.18, 0.28, 0.09, 0.09,
                                                           0.09, 0.17, 0.10};
}  // namespace

// What a record sheet shows, taken at the press, so that choosing another child while the
// printer is found does not change the pages.
struct RecordSheet {
    QString title;
    QString subtitle;
    // A recording of the drawing commands and not an image, so lines and letters are drawn again
    // at the printer's own resolution.
    QPicture chart;
    bool squares = false;
    HeatMap misses;
    QString sign;
    QString missTitle;
    QStringList head;
    QList<QStringList> rows;

    // One page holds the graph and the first rows, and the rest is divided by the rows of a later
    // page, rounded up. 30 rows need 1 page, 31 need 2, 75 still 2 and 76 need 3. An empty table
    // still gives the first page.
    int pages() const {
        const auto rest = std::max<qsizetype>(0, rows.size() - firstPageRows);
        return 1 + static_cast<int>((rest + otherPageRows - 1) / otherPageRows);
    }
    bool paint(QPainter& p, QPagedPaintDevice& device, int page) const;
};

// Draws one page, counted from 0, from the stored values alone. The first page has title, graph
// and, for squares, the grid of misses; later ones begin with the table. y runs down the page as
// parts are added, and each part starts where the one before left it.
bool RecordSheet::paint(QPainter& p, QPagedPaintDevice& device, int page) const {
    p.save();
    // Work in points on the printable area.
    p.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
    const QSizeF area = device.pageLayout().paintRectPoints().size();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);

    double y = 0;
    if (page == 0) {
        p.setFont(pointFont(Face::Gothic, 18, true));
        p.drawText(QRectF(0, y, area.width(), 26), Qt::AlignLeft | Qt::AlignVCenter, title);
        p.setFont(pointFont(Face::Gothic, 11));
        p.drawText(QRectF(0, y + 28, area.width(), 16), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
        y += headHeight;
        // The grid takes a third of the width at most and the graph the rest. On an area 523
        // points wide the grid gets 0.32 * 523, about 167, and the graph about 344 by 196, keeping
        // its proportions. Without a grid, the limit of 250 points in height applies and the graph
        // is drawn a little flatter.
        const double gridSide = squares ? std::min(170.0, area.width() * 0.32) : 0;
        const double chartWidth = area.width() - (squares ? gridSide + 12 : 0);
        const double h =
            std::min(chartHeight, chartWidth * chartPixels.height() / chartPixels.width());
        p.save();
        p.translate(0, y);
        p.scale(chartWidth / chartPixels.width(), h / chartPixels.height());
        // Playing a picture scales it to the device's resolution; the painter already does.
        p.scale(static_cast<double>(chart.logicalDpiX()) / device.logicalDpiX(),
                static_cast<double>(chart.logicalDpiY()) / device.logicalDpiY());
        p.drawPicture(0, 0, chart);
        p.restore();
        if (squares) {
            p.setFont(pointFont(Face::Gothic, 10, true));
            p.drawText(QRectF(chartWidth + 12, y, gridSide, 16), Qt::AlignCenter, missTitle);
            MissGrid::paint(p, QRectF(chartWidth + 12, y + 18, gridSide, gridSide), misses, sign);
        }
        // The table begins below the taller of the two neighbours. The 18 is the line of the
        // grid's title, and 10 points of air follow.
        y += std::max(h, squares ? gridSide + 18 : 0.0) + 10;
    }
    // Must agree with the sum in pages(): page 1 begins at row 30 and page 2 at row 75. If the two
    // differed, rows would be missing or printed twice.
    const int first = page == 0 ? 0 : firstPageRows + (page - 1) * otherPageRows;
    const int count = page == 0 ? firstPageRows : otherPageRows;
    // A row is at most 15 points high, less where the paper is short.
    const double rowHeight = std::min(15.0, (area.height() - y) / (count + 1));
    // Draws one row at y and moves y down by a row, so calls in order fill the page. The heading
    // has a grey ground and stands left; in other rows columns 2 to 4 stand right, as in the table
    // on screen. A row with too few cells gets empty ones.
    const auto line = [&](const QStringList& cells, bool header) {
        if (header) p.fillRect(QRectF(0, y, area.width(), rowHeight), QColor(0xe8, 0xe8, 0xe8));
        double x = 0;
        for (int c = 0; c < RunTable::columns; ++c) {
            const double w = area.width() * columnShare[static_cast<std::size_t>(c)];
            const bool number = !header && c >= 2 && c <= 4;
            p.drawText(QRectF(x + 3, y, w - 6, rowHeight),
                       (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                       cells.value(c));
            x += w;
        }
        p.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 0));
        p.drawLine(QPointF(0, y + rowHeight), QPointF(area.width(), y + rowHeight));
        p.setPen(Qt::black);
        y += rowHeight;
    };
    p.setFont(pointFont(Face::Gothic, std::min(10.0, rowHeight * 0.68), true));
    line(head, true);
    p.setFont(pointFont(Face::Gothic, std::min(10.0, rowHeight * 0.68)));
    // The last page is usually not full, so the loop stops at the end of the rows as well as at
    // the page's limit.
    for (int r = first; r < first + count && r < rows.size(); ++r) line(rows[r], false);
    p.restore();
    return true;
}

// Copies what is on view into an object of its own. The shared pointer lets the print job keep it
// for as long as it paints, without looking back at the window. The subtitle takes the summary's
// text, so reload() must have run before.
std::shared_ptr<const RecordSheet> RecordsWindow::sheet() {
    auto sheet = std::make_shared<RecordSheet>();
    sheet->title = QStringLiteral("%1さんの きろく").arg(childName());
    sheet->subtitle = QStringLiteral("%1　%2もん　　%3")
                          .arg(history::unitName(unit_))
                          .arg(history::askedCount(unit_, problems_))
                          .arg(summary->text());
    // The graph laid out afresh at the paper's proportions, then given back its place.
    QChart* chart = chartView->chart();
    const QRectF onScreen = chart->geometry();
    // The graph on screen is itself laid out at the paper's size for a moment. activate() carries
    // the layout out at once; without it the recording could still show the arrangement for the
    // screen.
    chart->setGeometry(QRectF(QPointF(0, 0), chartPixels));
    chart->scene()->setSceneRect(chart->geometry());
    chart->layout()->activate();
    {
        QPainter recorder(&sheet->chart);
        recorder.setRenderHint(QPainter::Antialiasing);
        chart->scene()->render(&recorder, QRectF(QPointF(0, 0), chartPixels), chart->geometry());
    }
    // Both the chart and the scene go back to their old rectangle. If one were left out, the graph
    // in the window would stay at the size meant for paper.
    chart->setGeometry(onScreen);
    chart->scene()->setSceneRect(onScreen);
    sheet->squares = unit_ >= squares::firstUnit && unit_ <= squares::lastUnit;
    sheet->misses = missGrid->misses();
    sheet->sign = signOf(unit_);
    sheet->missTitle = missTitle->text();
    for (int c = 0; c < model->columnCount(); ++c)
        sheet->head << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) cells << model->text(r, c);
        sheet->rows << cells;
    }
    return sheet;
}

// Paints all the pages on a device at once, without the print job. A new page is asked for before
// each page but the first, since the painter's start already opens that one. False means that the
// device could not be opened, turned to a new page or finished.
bool RecordsWindow::printSheet(QPagedPaintDevice& device) {
    const auto s = sheet();
    QPainter p;
    if (!p.begin(&device)) return false;
    for (int page = 0; page < s->pages(); ++page) {
        if (page > 0 && !device.newPage()) return false;
        if (!s->paint(p, device, page)) return false;
    }
    return p.end();
}

void RecordsWindow::print() {
    // The sheet as it is at the press is printed, whatever the window shows when the printer
    // has answered.
    if (!printJob->ready()) return;
    const auto s = sheet();
    // Set before printing begins, because a print that fails leads to the offer of a PDF file,
    // which takes its suggested name from here.
    pdfName_ = QStringLiteral("きろく");
    printJob->print(s->pages(), [s](QPainter& p, QPagedPaintDevice& device, int page) {
        return s->paint(p, device, page);
    });
}

void RecordsWindow::printed(PrintJob::Outcome outcome, const QString& message) {
    // Every outcome other than a finished print leads to the offer of a PDF file, with the job's
    // message as the reason.
    if (outcome != PrintJob::Outcome::Printed) savePdfInstead(message);
}

void RecordsWindow::savePdfInstead(const QString& why) {
    if (!offerPdf(why)) return;
    const QString path = choosePdfPath();
    if (path.isEmpty()) return;
    // Counts files still being written, and more than one may be under way. It is lowered before
    // the message, because the message box runs an event loop of its own and the count should
    // already be right then. A file written without failure is not announced.
    ++exporting_;
    printJob->savePdfLater(this, path, [this](const QString& failure) {
        --exporting_;
        if (!failure.isEmpty()) tell(failure);
    });
}

// ---- export -----------------------------------------------------------------------------

namespace {
// What a change asked of the records says, and the view to show after it.
template <class View>
struct Changed {
    // The view is filled when the result is good. After a refused write it stays empty and must
    // not be applied, which change() sees to.
    Result result;
    View view;
};

QString stillChanging() {
    return QStringLiteral("まえの ぶんを まだ しまっています。すこし まってね。");
}
}  // namespace

void RecordsWindow::exportCsv() {
    // changing_ lets one write or export at a time be under way. It is set once a file has been
    // chosen, so giving up the dialog leaves nothing to undo, and it is cleared as the first thing
    // when the answer comes.
    if (changing_) return;
    const QString path = chooseCsvPath();
    if (path.isEmpty()) return;
    struct Everything {
        // Set by the work itself. The answer that stands for a failure is a default one with this
        // false, so an empty store, which gives an empty file, is not confused with records that
        // could not be read.
        bool read = false;
        QList<Run> runs;
        QList<Child> children;
    };
    changing_ = true;
    ask<Everything>(
        [](Store& s) {
            return Everything{true, s.allRuns(), s.children()};
        },
        {},
        [this, path](const Everything& e) {
            changing_ = false;
            if (!e.read) {
                tell(QStringLiteral("ファイル「%1」に かきだせませんでした。%2")
                         .arg(path, faultText(Result::fail(Fault::NoStore))));
                return;
            }
            writeCsvFile(path, e.runs, e.children);
        });
}

// Off this window's thread; the file is finished even if the window is closed meanwhile.
void RecordsWindow::writeCsvFile(const QString& path, const QList<Run>& all,
                                 const QList<Child>& children) {
    ++exporting_;
    // The writer holds its own copies of the runs and children, since it runs on another thread
    // while the window may load something else. The callback is tied to this window and reports
    // either the failure or how many runs were written.
    savefile::saveLater(
        this, path, [all, children](QIODevice& out) { return bool(writeCsv(out, all, children)); },
        [this, path, count = all.size()](const QString& why) {
            --exporting_;
            if (!why.isEmpty()) {
                tell(QStringLiteral("ファイル「%1」に かきだせませんでした。\n%2").arg(path, why));
                return;
            }
            tell(QStringLiteral("%1かいぶんの きろくを かきだしました。").arg(count));
        });
}

// The row picked in the table comes first, whether its sheet can be used or not, so callers test
// the sheet themselves. Without a selection the list is searched from its end for a finished run
// with a valid sheet. A plan's filter on runs_ limits both ways.
std::optional<Run> RecordsWindow::chosenRun() const {
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    if (!rows.isEmpty()) return model->runAt(rows.front().row());
    for (auto it = runs_.rbegin(); it != runs_.rend(); ++it)
        if (it->finished() && valid(it->sheet)) return *it;
    return std::nullopt;
}

void RecordsWindow::repeatChosen() {
    const auto run = chosenRun();
    if (!run || !valid(run->sheet)) {
        tell(QStringLiteral("もういちど やる もんだいが ありません。"));
        return;
    }
    // Only the run's id goes out, so the receiver has to look the run up by it.
    emit repeatRequested(run->id);
}

void RecordsWindow::showPlan(bool shown) {
    // One button both makes and ends a plan; planClick() chooses by plan_ in the same way as this
    // text does. The argument shown says whether the plan's own unit is on view, and plan_ whether
    // there is a plan at all.
    planButton->setText(plan_ ? QStringLiteral("けいかくを やめる")
                              : QStringLiteral("けいかくを つくる"));
    // A store without plans, or a window that cannot drill, offers none.
    planButton->setVisible(plansKept_ && drillsOffered_);
    // The family's targets are kept with its plans; a school's come from its settings.
    targetButton->setVisible(plansKept_);
    planOnly->setVisible(shown);
    // isVisibleTo() asks whether the plan button would be seen once this window is. isVisible()
    // would be false while the window is not yet on screen. The plan button must have been set
    // first, as it is above.
    todayButton->setVisible(plan_ && valid(plan_->sheet) && planButton->isVisibleTo(this));
    planStatus->setVisible(plan_.has_value());
    ui::place(table, plan_ ? tableUnderPlanPlace : tablePlace);
    if (!plan_) {
        planStatus->clear();
        return;
    }
    // A plan can outlive the sheet it was made from. It is then shown with the advice to end it,
    // and no progress is counted, since there is nothing to match the runs with.
    if (!valid(plan_->sheet)) {
        planStatus->setText(
            QStringLiteral("けいかくの プリントが もう ありません。"
                           "やめて、あたらしく つくってください。"));
        return;
    }
    const PlanProgress p = progress(*plan_, planRuns_, QDate::currentDate());
    QString text = QStringLiteral("けいかく");
    // When another unit is on view the plan's own is named in the line, so that its days are not
    // taken for those of the graph above.
    if (!shown)
        text += QStringLiteral("（%1）").arg(history::unitCaption(plan_->unit, plan_->problems));
    text += p.over ? QStringLiteral("　おわり！ %1にち できた").arg(p.done)
                   : QStringLiteral("　%1にち できた　あと %2にち").arg(p.done).arg(p.toGo);
    text += QStringLiteral("　もくひょう %1").arg(history::shortTime(plan_->targetSeconds));
    planStatus->setText(text);
}

void RecordsWindow::change(std::function<Result(Store&)> write, qint64 child, int unit,
                           int problems, std::function<void(bool done)> after) {
    // Runs a write and the reading of the new view as one piece of work, so the view includes what
    // was just written. One caller at a time is meant to be here, and callers started by the
    // person test changing_ before they begin.
    changing_ = true;
    const int mine = ++asked_;
    const QList<Child> known = children_;
    using Done = Changed<View>;
    ask<Done>(
        [=](Store& s) {
            Done d;
            d.result = write(s);
            // The view is that of the child, unit and count passed in, with latest off, so the
            // window turns to what was written. The played choices are read again because a kept
            // run may have added one.
            if (d.result) d.view = read(s, child, false, known, false, unit, problems, true);
            return d;
        },
        Done{Result::fail(Fault::NoStore), {}},
        [this, mine, after](const Done& d) {
            // The flag falls first, so that after() may begin another change, as paperFrom() does
            // following a refusal. A fault is told, a good view is applied if nothing newer was
            // asked, and after() comes last in every case, so it finds the members already
            // renewed.
            changing_ = false;
            if (!d.result)
                tell(faultText(d.result));
            else if (mine == asked_)
                apply(d.view);
            after(d.result.ok());
        });
}

RecordsWindow::PlanDraft RecordsWindow::planDraft() {
    PlanDraft d;
    Plan& p = d.plan;
    p.child = child_;
    p.unit = unit_;
    p.problems = problems_;
    p.start = QDate::currentDate();
    // The sheet comes from the row picked or else from the last usable run. Unit and count are
    // taken from that run too, so that the plan, its sheet and its heading belong together.
    const auto base = chosenRun();
    if (base && valid(base->sheet)) {
        p.sheet = base->sheet;
        p.sheetRun = base->id;
        p.problems = base->problems;
        p.unit = base->unit;
        p.sheetNo = numberOf(base->sheet, unitRuns_);
        d.offer.sheet = QStringLiteral("%1に やった もんだい")
                            .arg(QLocale::c().toString(base->started, QStringLiteral("M/d H:mm")));
        // The number is added to the caption when one can be decoded. A run without a sheet number
        // still serves for a plan, named by its date alone.
        if (const auto n = sheetnumber::decode(p.sheetNo))
            d.offer.sheet += QStringLiteral("（%1）").arg(sheetnumber::printed(*n));
        // A time on paper is no time to beat.
        if (base->finished() && base->source != Source::Paper)
            d.offer.halfTarget = halfOf(base->seconds);
    } else {
        // No run to take the sheet from: a new sheet of the unit, fixed for the plan.
        Module1 m;
        TimerRandom rng;
        // The plain kind of sheet is preferred, and the list kind is used for units that have no
        // plain one. If the unit has no sheet with the wanted count, 100 problems are drawn.
        const bool list = !sheetnumber::hasSheet(unit_, false);
        const int count = sheetnumber::hasSheet(unit_, list, p.problems) ? p.problems : 100;
        // The number is drawn first and the problems are made from it, then captured. Sheet and
        // number therefore describe the same problems, and the number printed on the paper can
        // bring them back later.
        const auto n = sheetnumber::draw(unit_, list, rng, count);
        sheetnumber::makeset(n, m);
        p.sheet = capture(m, unit_);
        p.sheetNo = sheetnumber::encode(n);
        d.offer.sheet = QStringLiteral("あたらしい プリント（%1）").arg(sheetnumber::printed(n));
    }
    d.offer.unit = history::unitCaption(p.unit, p.problems);
    // The guest plans with the first grade's target.
    const int asked = history::askedCount(p.unit, p.problems);
    // Tells the dialog which label to use. A time of the child's own above 0 means that the next
    // line's target is the child's and not the grade's.
    d.offer.ownTarget = targets_.childSeconds(p.child, asked) > 0;
    d.offer.gradeTarget = targets_.seconds(p.child, std::max(1, grade()), asked);
    return d;
}

bool RecordsWindow::makePlan(int days, bool halfTime) {
    if (changing_) return false;
    return keepPlan(planDraft(), days, halfTime);
}

bool RecordsWindow::keepPlan(PlanDraft draft, int days, bool halfTime) {
    if (changing_) return false;
    // Returns true once the write has been started; whether the records accepted it shows later in
    // the callback. False means that another change was under way and nothing was begun.
    Plan p = draft.plan;
    p.days = days;
    p.targetSeconds =
        halfTime && draft.offer.halfTarget > 0 ? draft.offer.halfTarget : draft.offer.gradeTarget;
    change(
        [p](Store& s) mutable {
            // A store without plans gives a fault here, which change() puts into words. The
            // pointer is fetched inside the work, from the store the work is given.
            PlanStore* plans = s.plans();
            return plans ? plans->keepPlan(p) : Result::fail(Fault::NoPlans);
        },
        p.child, p.unit, p.problems,
        [this](bool done) {
            // After a refusal nothing is announced and the box keeps its state. On success the box
            // is ticked, so the window turns to the plan's sheet.
            if (!done) return;
            planOnly->setChecked(true);
            emit planChanged();
        });
    return true;
}

void RecordsWindow::planClick() {
    if (changing_) return;
    if (plan_) {
        if (!confirm(QStringLiteral("けいかくを やめますか？"), QStringLiteral("やめる"),
                     QStringLiteral("つづける")))
            return;
        // The child's id is copied into the work, since another child may be chosen before it
        // runs. planChanged goes out even after a refusal, so a listener should read the plan
        // again and not assume that it is gone.
        change(
            [who = child_](Store& s) {
                PlanStore* plans = s.plans();
                return plans ? plans->endPlan(who) : Result();
            },
            child_, unit_, problems_, [this](bool) { emit planChanged(); });
        return;
    }
    int planDays = defaultPlanDays;
    bool halfTime = false;
    // The draft is made once, before the dialog, and the same one is kept. What the person agreed
    // to is what is written, even if the view changes while the dialog is open or a new sheet had
    // to be drawn for it.
    PlanDraft draft = planDraft();
    if (!askPlan(draft.offer, planDays, halfTime)) return;
    keepPlan(std::move(draft), planDays, halfTime);
}

// Today's plan sheet as it was at the press: its set and the heading of its pages.
struct TodaySheet {
    Sheet sheet;
    int unit = 0;
    int problems = 100;
    QString heading;
    std::optional<sheetnumber::Number> number;  // printed on both pages, marks on the problems

    // Page 0 holds the problems and page 1 the same with answers; other pages are refused. The
    // drawing is made from the stored sheet each time, so both pages show the same problems, and
    // the marks go on the problems alone.
    bool paint(QPainter& p, QPagedPaintDevice& device, int page) const {
        if (page < 0 || page > 1) return false;
        // The drawing functions take their numbers from a Module1, so a fresh one is filled from
        // the sheet. Being local, it leaves no trace in a drill that may be running.
        Module1 m;
        m.unitno = static_cast<std::int16_t>(unit);
        m.probcount = static_cast<std::int16_t>(problems);
        m.menumode = sheet.isSquares() ? 2 : 3;
        apply(sheet, m);
        sheets::Drawing d;
        const bool answers = page == 1;
        if (sheet.isSquares()) {
            sheets::hyou(d);
            sheets::suuji(d, m);
            // For squares the answers are drawn in addition to the numbers of the problem page.
            // The other kind has one function for both pages and is told by its last argument
            // which one to draw.
            if (answers) sheets::suuji2(d, m);
        } else {
            sheets::suuji3(d, m, answers ? 2 : 1);
        }
        paintWorksheet(p, device, d, answers ? heading + QStringLiteral("　こたえ") : heading,
                       number, !answers);
        return true;
    }
};

std::shared_ptr<const TodaySheet> RecordsWindow::todaySheet() const {
    // No plan, or one whose sheet is no longer valid, gives null. printToday() and paintToday()
    // test for that before painting.
    if (!plan_ || !valid(plan_->sheet)) return nullptr;
    const PlanProgress done = progress(*plan_, planRuns_, QDate::currentDate());
    auto today = std::make_shared<TodaySheet>();
    today->sheet = plan_->sheet;
    today->unit = plan_->unit;
    today->problems = plan_->problems;
    // The day in the heading is the one being worked on. With 3 days done and none today it is the
    // 4th; once today is done it stays at 3. The plan's length is the upper limit, so a finished
    // plan of 7 days does not speak of an 8th.
    today->heading = QStringLiteral("%1さんの けいかく　%2にちめ　%3")
                         .arg(childName())
                         .arg(std::min(plan_->days, done.done + (done.doneToday ? 0 : 1)))
                         .arg(history::unitCaption(plan_->unit, printedCount(*plan_)));
    today->number = printedNumber(*plan_);
    return today;
}

bool RecordsWindow::paintToday(QPainter& p, QPagedPaintDevice& device, int page) const {
    // Builds the sheet anew for each call and so follows the plan as it is now, unlike
    // printToday(), which holds on to one sheet for the whole job.
    const auto today = todaySheet();
    return today && today->paint(p, device, page);
}

void RecordsWindow::printToday() {
    // The plan as it is at the press is printed, whatever the window shows when the printer
    // has answered.
    const auto today = todaySheet();
    if (!today || !printJob->ready()) return;
    pdfName_ = QStringLiteral("プリント");
    printJob->print(todayPages(), [today](QPainter& p, QPagedPaintDevice& device, int page) {
        return today->paint(p, device, page);
    });
}

// Checks a typed paper run and starts keeping it. A text that comes back is the reason for
// refusing at once; an empty one means that the write was started, and a refusal by the records
// arrives later through the callback. The order of the tests decides which reason is told first.
QString RecordsWindow::keepPaper(const QString& number, int seconds, int wrong) {
    QString why;
    const auto n = sheetnumber::decode(number, &why);
    if (!n) return why;
    if (seconds < 1 || seconds > 50 * 60)
        return QStringLiteral("じかんは 1びょうから 50ぷん までで いれてください。");
    // The limit comes from the sheet whose number was typed and not from the unit on view, since
    // the paper may be of another one.
    const int most = history::askedCount(n->unit, n->count);
    if (wrong < 0 || wrong > most)
        return QStringLiteral("まちがえた かずは 0から %1 までで いれてください。").arg(most);
    if (changing_) return stillChanging();
    Module1 m;
    // Makes the problems again from the number, so that the run carries its sheet and can be
    // repeated or planned with like a run on screen.
    sheetnumber::makeset(*n, m);
    Run r;
    r.id = newRunId();
    r.child = child_;
    r.started = QDateTime::currentDateTime();
    r.unit = n->unit;
    r.problems = n->count;
    r.seconds = seconds;
    // The number of mistakes is known here but not which problems they were. r.wrong stays empty,
    // so such a run changes the counts and the ending but adds nothing to the grid of misses.
    r.wrongCount = wrong;
    r.ending = wrong > 0 ? Ending::Mistakes : Ending::Passed;
    r.source = Source::Paper;
    r.sheetNo = sheetnumber::encode(*n);
    r.sheet = capture(m, n->unit);
    // Refused by the records: asked again with what was typed, when it came from the dialog.
    const bool again = std::exchange(paperAgain_, false);
    // The view asked for is that of the sheet typed, so the window turns to its unit. What was
    // typed is captured along with the run, because the dialog that held it is closed by the time
    // the answer comes.
    change([r](Store& s) { return s.keep(r); }, r.child, r.unit, r.problems,
           [this, again, number, seconds, wrong, r](bool done) {
               if (!done) {
                   // change() has already told the fault, so the dialog opens again without a
                   // reason of its own. The flag was read and cleared before the write, so a call
                   // that did not come from the dialog ends here without asking.
                   if (again) paperFrom(number, seconds, wrong);
                   return;
               }
               say(QStringLiteral("のこしました　%1　%2")
                       .arg(sheetnumber::printed(*sheetnumber::decode(r.sheetNo)),
                            history::shortTime(r.seconds)));
               // The run just kept is shown, even when it is of another sheet than the plan's.
               if (!planOnly->isHidden() && planOnly->isChecked() && plan_ &&
                   !(plan_->sheet == r.sheet))
                   planOnly->setChecked(false);
           });
    return QString();
}

void RecordsWindow::openPaperReview() {
    // The review window takes a vector, so the list is copied over. It is a child of this window
    // and deletes itself when closed; its signal may come many times, once for each sheet
    // confirmed.
    std::vector<Child> children(children_.begin(), children_.end());
    auto* review = new PaperReviewWindow(children, child_, this);
    review->setAttribute(Qt::WA_DeleteOnClose);
    connect(review, &PaperReviewWindow::confirmed, this,
            [this](const PaperReviewWindow::Confirmed& c) { keepReviewed(c); });
    review->show();
}

// A sheet the teacher confirmed in the review window: a paper run whose wrong problems join
// the heat map, kept like one typed in.
void RecordsWindow::keepReviewed(const PaperReviewWindow::Confirmed& c) {
    Module1 m;
    sheetnumber::makeset(c.number, m);
    Run r;
    r.id = newRunId();
    // The child is the one chosen in the review window, which need not be the one on view here. As
    // the change reads back the view of that child and unit, this window follows to the sheet just
    // kept.
    r.child = c.child;
    r.started = QDateTime::currentDateTime();
    r.unit = c.number.unit;
    r.problems = c.number.count;
    r.seconds = c.seconds;
    r.wrong = c.wrong;
    // The count is taken from the list, so that the two cannot differ, and the ending follows from
    // the count: one wrong or empty problem is enough to make it a run with mistakes.
    r.wrongCount = int(c.wrong.size());
    r.ending = r.wrongCount > 0 ? Ending::Mistakes : Ending::Passed;
    r.source = Source::Paper;
    r.sheetNo = sheetnumber::encode(c.number);
    r.sheet = capture(m, c.number.unit);
    change([r](Store& s) { return s.keep(r); }, r.child, r.unit, r.problems,
           [this, r](bool done) {
               if (done)
                   say(QStringLiteral("のこしました　%1　%2")
                           .arg(sheetnumber::printed(*sheetnumber::decode(r.sheetNo)),
                                history::shortTime(r.seconds)));
           });
}

void RecordsWindow::paperClick() {
    if (changing_) return;
    paperFrom({}, 0, 0);
}

void RecordsWindow::paperFrom(QString number, int seconds, int wrong, QString why) {
    bool answers = false;
    bool badNumber = false;
    while (askPaper(why, badNumber, number, seconds, wrong, answers)) {
        // decode() fills in the reason when the number is bad, and the flag makes the next dialog
        // mark the field. With answers wanted, a bad number asks again and a good one is sent on
        // without keeping a run.
        badNumber = !sheetnumber::decode(number, &why);
        if (answers) {
            if (badNumber) continue;
            // cppcheck-suppress shadowFunction ; emit is Qt's empty macro, not a type
            emit answerSheetRequested(number);
            return;
        }
        // The flag is raised around this one call to tell keepPaper() that the values came from
        // the dialog. keepPaper() may return before it has read the flag, so it is lowered here
        // again; left standing, it would make a later call open the dialog unasked.
        paperAgain_ = true;
        why = keepPaper(number, seconds, wrong);
        paperAgain_ = false;
        if (why.isEmpty()) return;
        // Asked again with what was typed, so a slip is mended, not typed anew.
    }
}

// The target for the child and the number of problems on view. Callers treat a value that is not
// above 0 as no target and leave out both the line and the words.
int RecordsWindow::targetTime() const {
    return targets_.seconds(child_, grade(), history::askedCount(unit_, problems_));
}

void RecordsWindow::targetClick() {
    if (changing_) return;
    const int asked = history::askedCount(unit_, problems_);
    TargetOffer offer;
    offer.child = childName();
    offer.count = history::countText(unit_, problems_);
    for (int g = 1; g <= 6; ++g) offer.grades[g - 1] = targets_.gradeSeconds(g, asked);
    offer.own = targets_.childSeconds(child_, asked);
    offer.schoolProblems = targetProblems_;
    TargetAnswer answer;
    // The boxes begin with the times now in force, written as they may be typed. The child's own
    // box stays empty when no own time is set, which the dialog explains as the same as the
    // grade's.
    for (std::size_t g = 0; g < answer.grades.size(); ++g)
        answer.grades[g] = history::shortTime(offer.grades[g]);
    if (offer.own > 0) answer.own = history::shortTime(offer.own);
    QString why;
    // Asked again with what was typed, so a slip is mended, not typed anew.
    while (askTargets(offer, why, answer)) {
        why = keepTargets(answer);
        if (why.isEmpty()) return;
    }
}

QString RecordsWindow::keepTargets(const TargetAnswer& answer) {
    if (changing_) return QStringLiteral("いま ほかの ことを のこしています。");
    const int asked = history::askedCount(unit_, problems_);
    // A time typed, or 0 for an empty box; nullopt with *why when it cannot be a target.
    const auto timeOf = [](const QString& text, const QString& whose,
                           QString* why) -> std::optional<int> {
        // An empty box is an answer and not a mistake: 0 stands for taking the entry away. It has
        // to be caught before the text is read as a time.
        if (text.trimmed().isEmpty()) return 0;
        const std::optional<int> s = readTargetTime(text);
        if (!s) {
            *why = QStringLiteral("%1: 「%2」は じかんに なりません（2:00 の ように かきます）。")
                       .arg(whose, text.trimmed());
            return std::nullopt;
        }
        if (const QString rule = targetProblem(*s); !rule.isEmpty()) {
            *why = QStringLiteral("%1: %2").arg(whose, rule);
            return std::nullopt;
        }
        return s;
    };
    TargetEdits changes;
    QString why;
    // The first box that cannot be read stops everything, and its grade is named in the reason.
    // Changes are gathered first and written together below, so a mistake in the last box leaves
    // nothing half kept.
    for (int g = 1; g <= 6; ++g) {
        const auto s = timeOf(answer.grades[static_cast<std::size_t>(g - 1)],
                              QStringLiteral("%1ねんせい").arg(g), &why);
        if (!s) return why;
        // Whether the family has an entry of its own decides what an emptied box means. With one,
        // it becomes an edit to 0; without one, there is nothing to take away. A box left at 2:00
        // equals the time in force and gives no edit, while 1:45 gives 105.
        const bool kept = targets_.family.grade.count({g, asked}) > 0;
        // An unchanged time stays the table's: a later change of the school's follows.
        if (*s == 0 ? kept : *s != targets_.gradeSeconds(g, asked)) changes.grade[{g, asked}] = *s;
    }
    const auto own = timeOf(answer.own, QStringLiteral("%1さん").arg(childName()), &why);
    if (!own) return why;
    // Covers the empty box as well: with no own time set both sides are 0 and nothing is changed,
    // and with one set the edit to 0 takes it away.
    if (*own != targets_.childSeconds(child_, asked)) changes.child[{child_, asked}] = *own;
    // Pressing agree without a change counts as success, so the dialog closes and the records are
    // not troubled.
    if (changes.grade.empty() && changes.child.empty()) return {};
    change(
        [changes](Store& s) {
            PlanStore* plans = s.plans();
            return plans ? plans->keepTargets(changes) : Result::fail(Fault::NoPlans);
        },
        child_, unit_, problems_,
        [this](bool done) {
            if (done) say(QStringLiteral("もくひょうを のこしました"));
        });
    return {};
}

}  // namespace records
