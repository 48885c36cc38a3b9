// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's pictures and writes each as a PNG: OUT/pas1h/<name>.png for the program's
// pictures, OUT/data/hyakumasu.png for its icon.
//   makepictures tiles OUT          every picture that needs no window of the program
//   makepictures pages OUT SCREENS  the how-to pages, around the windows saved in SCREENS
// The pages come second because the windows show the tiles. Run with QT_QPA_PLATFORM=offscreen;
// the regenerate script builds the windows' pictures and turns the PNGs into GIFs.

#include "draw.h"
#include "pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Picture {
    const char16_t* path;  // under the output folder
    QSize size;
    std::function<void(QPainter&)> draw;
    bool opaque;  // a GIF: its 1-bit transparency would fray soft edges, so none at all
};

using namespace pictures;

std::vector<Picture> tiles() {
    return {
        {u"pas1h/ロゴ.png", kLogoSize, logo, true},
        {u"pas1h/正解1.png", kMarkSize, rightMark, true},
        {u"pas1h/不正解1.png", kMarkSize, wrongMark, true},
        {u"pas1h/合格1.png", kPassSize, passMark, true},
        {u"pas1h/はじめ.png", kStartSize, startFace, true},
        {u"pas1h/bo_me.png", kBackSize, backTile, true},
        {u"pas1h/bo_tukai.png", kHelpSize, helpTile, true},
        {u"data/hyakumasu.png", kIconSize, appIcon, false},
    };
}

// A page for each window that has one, drawn from the program's own picture of the window.
std::vector<Picture> pages(const QString& screens) {
    const auto from = [screens](void (*page)(QPainter&, const QString&)) {
        return [screens, page](QPainter& p) { page(p, screens); };
    };
    return {
        {u"pas1h/setumei3.png", kPageSize, from(pageUnitsPractice), true},
        {u"pas1h/setumei5.png", kPageSize, from(pageUnitsSheet), true},
        {u"pas1h/setumei4.png", kPageSize, from(pageDrill), true},
        {u"pas1h/setumei6.png", kPageSize, from(pageWorksheet), true},
    };
}

bool fontsPresent() {
    const QStringList installed = QFontDatabase::families();
    bool ok = true;
    for (const QString& f : {family::gothic, family::propGothic, family::mincho}) {
        if (installed.contains(f)) continue;
        std::fprintf(stderr,
                     "makepictures: font %s is not installed (apt-get install fonts-ipafont)\n",
                     qPrintable(f));
        ok = false;
    }
    return ok;
}

QImage render(const Picture& picture) {
    QImage image(picture.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(picture.opaque ? Qt::white : Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                     QPainter::SmoothPixmapTransform);
    picture.draw(p);
    p.end();
    return picture.opaque ? image.convertToFormat(QImage::Format_RGB32)
                          : image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool tileRun = args.size() == 3 && args[1] == QLatin1String("tiles");
    const bool pageRun = args.size() == 4 && args[1] == QLatin1String("pages");
    if (!tileRun && !pageRun) {
        std::fprintf(stderr,
                     "usage: makepictures tiles OUTPUT_FOLDER\n"
                     "       makepictures pages OUTPUT_FOLDER SCREENS_FOLDER\n");
        return 2;
    }
    if (!fontsPresent()) return 1;

    const QDir out(args[2]);
    for (const Picture& picture : tileRun ? tiles() : pages(args[3])) {
        const QString path = out.filePath(QString::fromUtf16(picture.path));
        if (!QDir().mkpath(QFileInfo(path).path())) {
            std::fprintf(stderr, "makepictures: cannot make the folder for %s\n", qPrintable(path));
            return 1;
        }
        if (!render(picture).save(path, "PNG")) {
            std::fprintf(stderr, "makepictures: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
