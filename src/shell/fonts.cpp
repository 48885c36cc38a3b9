// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/fonts.h"

#include "shell/firstpaint.h"

#include "shell/twips.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace fonts {

namespace {
struct Substitute {
    const char* named;
    const char* replacement;
};
constexpr Substitute substitutes[] = {
    {mincho, "IPAMincho"},
    {pMincho, "IPAPMincho"},
    {gothic, "IPAGothic"},
};

constexpr const char* packages = "fonts-ipafont-mincho fonts-ipafont-gothic";

// Says so, above the windows, when no face can show Japanese.
void warnIfMissing() {
    if (japaneseInstalled()) return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("ロッカム百ます"),
                                missingMessage(), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("missingFonts"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    // The menu, shown over the splash two seconds later, must not hide it.
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // A window with no owner outlives QApplication unless it goes before.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit,
                     [p = QPointer<QMessageBox>(box)] { delete p.data(); });
    box->show();
}
}  // namespace

void installSubstitutes() {
    // Qt turns to a substitute only when the named family is not installed. Asking the font
    // database first would load it before the first window could show.
    for (const auto& s : substitutes)
        QFont::insertSubstitution(QString::fromUtf8(s.named), QString::fromUtf8(s.replacement));
}

const char* family(Face face) {
    switch (face) {
        case Face::PMincho:
            return pMincho;
        case Face::Gothic:
            return gothic;
        case Face::Mincho:
            break;
    }
    return mincho;
}

bool japaneseInstalled() {
    const QStringList all = QFontDatabase::families();
    for (const auto& s : substitutes)
        if (all.contains(QString::fromUtf8(s.replacement), Qt::CaseInsensitive)) return true;
    return !QFontDatabase::families(QFontDatabase::Japanese).isEmpty();
}

QString missingMessage() {
    return QStringLiteral(
               "にほんごの もじを だす フォントが ありません。\n"
               "おうちの ひとに、つぎの パッケージを いれて もらってください。\n"
               "%1\n\n"
               "No Japanese font is installed, so the text shows as boxes.\n"
               "Please install the Debian packages:\n"
               "sudo apt-get install %1")
        .arg(QString::fromUtf8(packages));
}

void checkAfterFirstPaint(QWidget* window) {
    afterFirstPaint(window, qApp, warnIfMissing);
}

QFont font(const Spec& spec, double scale) {
    QFont f(QString::fromUtf8(family(spec.face)));
    f.setPixelSize(twips::fontPixels(spec.points, scale));
    f.setBold(spec.bold);
    return f;
}

}  // namespace fonts
