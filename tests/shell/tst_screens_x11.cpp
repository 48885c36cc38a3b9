// SPDX-License-Identifier: GPL-3.0-or-later
// Every window on a real X display with a window manager (started by screens_x11.sh, which
// also picks the screen's size, a panel and the scale factor): the window manager's frame,
// title bar included, must lie inside the screen's work area, and a window drawn smaller must
// be no smaller than it takes to fit. Geometry is read from the X server (xwininfo, xprop), not
// from Qt; a screenshot of each window goes to $SCREENS_OUT for a person to look at.
#include "problems/form10.h"
#include "shell/form11.h"
#include "shell/form6.h"
#include "squares/form8.h"
#include "support/drill.h"
#include "support/sheet.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <functional>

namespace {

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QList<int> numbersAfter(const QString& text, const QString& key) {
    QList<int> n;
    const int at = text.indexOf(key);
    if (at < 0) return n;
    const QString rest = text.mid(at + key.size()).section(QLatin1Char('\n'), 0, 0);
    for (const auto& m : QRegularExpression(QStringLiteral("-?\\d+")).globalMatch(rest))
        n << m.captured().toInt();
    return n;
}

// The work area as the window manager announces it, in device pixels.
QRect workArea() {
    const QList<int> n = numbersAfter(
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}),
        QStringLiteral("="));
    return n.size() >= 4 ? QRect(n[0], n[1], n[2], n[3]) : QRect();
}

// The window's frame on the screen, in device pixels: its inner area as the X server has it,
// grown by the frame the window manager says it drew.
QRect frameOf(const QWidget* w) {
    const QString id = QString::number(w->winId());
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const int x = numbersAfter(info, QStringLiteral("Absolute upper-left X:")).value(0);
    const int y = numbersAfter(info, QStringLiteral("Absolute upper-left Y:")).value(0);
    const int width = numbersAfter(info, QStringLiteral("Width:")).value(0);
    const int height = numbersAfter(info, QStringLiteral("Height:")).value(0);
    const QList<int> e =
        numbersAfter(run(QStringLiteral("xprop"),
                         {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")}),
                     QStringLiteral("="));
    if (e.size() < 4) return {};
    return QRect(x - e[0], y - e[2], width + e[0] + e[1], height + e[2] + e[3]);
}

struct Step {
    const char* name;
    std::function<FormBase*(Program&)> open;
};

FormBase* drillStarted(Program& p, FormId id, int unit, int sizemode) {
    auto* f = openDrill<DrillForm>(p, id, unit, 100, sizemode);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    for (int i = 0; i < 30; ++i) answer(f, rightAnswer(f));  // a bar to see
    return f;
}

FormBase* units(Program& p, int sizemode) {
    p.m.menumode = 1;
    p.m.sizemode = static_cast<std::int16_t>(sizemode);
    return p.forms.show(FormId::Form9);
}

const Step steps[] = {
    {"splash", [](Program& p) { return p.forms.show(FormId::Form1); }},
    {"menu", [](Program& p) { return p.forms.show(FormId::Form11); }},
    {"units-large", [](Program& p) { return units(p, 2); }},
    {"units-normal", [](Program& p) { return units(p, 1); }},
    {"squares-large", [](Program& p) { return drillStarted(p, FormId::Form8, 1, 2); }},
    {"squares-normal", [](Program& p) { return drillStarted(p, FormId::Form8, 1, 1); }},
    {"problems-large", [](Program& p) { return drillStarted(p, FormId::Form10, 20, 2); }},
    {"howto-over-squares",
     [](Program& p) -> FormBase* {
         auto* f = qobject_cast<Form8*>(drillStarted(p, FormId::Form8, 1, 2));
         QTest::mouseClick(f->Image4, Qt::LeftButton);
         return p.forms.loaded(FormId::Form6);
     }},
    {"worksheet", [](Program& p) -> FormBase* { return printRun(p, 2, 0); }},
};

}  // namespace

class ScreensX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void everyWindowsFrameIsInsideTheWorkArea_data();
    void everyWindowsFrameIsInsideTheWorkArea();
};

void ScreensX11::everyWindowsFrameIsInsideTheWorkArea_data() {
    QTest::addColumn<int>("step");
    for (int i = 0; i < int(std::size(steps)); ++i) QTest::newRow(steps[i].name) << i;
}

void ScreensX11::everyWindowsFrameIsInsideTheWorkArea() {
    QFETCH(int, step);
    const QRect area = workArea();
    QVERIFY2(area.isValid(), "the window manager announces no work area");
    Program p;
    FormBase* f = steps[step].open(p);
    QVERIFY(f);
    QVERIFY(QTest::qWaitForWindowExposed(f));
    // The window manager frames the window; the program may then place it once more, so the
    // frame is given a few seconds to settle where it must be.
    const double dpr = f->devicePixelRatioF();
    const int slack = qCeil(2 * dpr);
    const auto settled = [&] {
        const QRect frame = frameOf(f);
        // Just enough smaller: a window drawn smaller fills the work area across or down.
        return frame.isValid() && area.contains(frame) &&
               (f->fit() == 1 || area.width() - frame.width() <= slack ||
                area.height() - frame.height() <= slack);
    };
    QTRY_VERIFY_WITH_TIMEOUT(frameOf(f).isValid(), 5000);
    QTest::qWait(300);
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 5000);
    const QRect frame = frameOf(f);
    qInfo("%s: frame %dx%d%+d%+d in work area %dx%d%+d%+d, drawn at %.3f", steps[step].name,
          frame.width(), frame.height(), frame.x(), frame.y(), area.width(), area.height(),
          area.x(), area.y(), f->fit());
    // Every proportion kept: the inner area is the design at the one factor.
    const QSize designed = twips::toPixels(f->innerWidth(), f->innerHeight());
    QVERIFY(qAbs(f->width() - designed.width() * f->fit()) <= 1);
    QVERIFY(qAbs(f->height() - designed.height() * f->fit()) <= 1);
    const QByteArray out = qgetenv("SCREENS_OUT");
    if (!out.isEmpty())
        run(QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"),
             QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(out), steps[step].name)});
}

QTEST_MAIN(ScreensX11)
#include "tst_screens_x11.moc"
