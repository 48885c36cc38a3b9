/*
 * Runs the tools as child processes and turns what they print or write into page counts, text,
 * word boxes and a picture for tests to check. The readers share run(), which passes on neither
 * exit status nor error text, so a tool that cannot start shows up as -1 pages, empty text, no
 * words or a null image.
 */
#pragma once

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

// Reads PDF files back with poppler's command-line tools.
namespace pdf {

inline QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // After 30 seconds the output so far is returned, and p's destructor kills a tool that is
    // still running.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pages(const QString& file) {
    const QString info = run(QStringLiteral("pdfinfo"), {file});
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The text of the whole file, or of one page (1 first).
inline QString text(const QString& file, int page = 0) {
    QStringList args;
    // Page 2 becomes "-f 2 -l 2", first and last page alike; 0 leaves the range out.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    return run(QStringLiteral("pdftotext"), args << file << QStringLiteral("-"));
}

// The first page as a picture.
inline QImage page(const QString& file, int dpi = 50) {
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                     QStringLiteral("-r"), QString::number(dpi), file, base});
    // With -singlefile the tool adds no page number to the name, and the image is loaded before
    // `dir` goes and takes the file with it.
    return QImage(base + QStringLiteral(".png"));
}

// How many pixels of the picture are reddish, bluish or dark.
enum class Ink { Red, Blue, Dark };
inline int pixelsOf(const QImage& image, Ink ink) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            switch (ink) {
                case Ink::Red:
                    // The comparison adds 1 or 0: (200, 100, 90) counts as red, (200, 150, 90)
                    // does not, since 200 is not above 210.
                    n += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
                    break;
                case Ink::Blue:
                    n += c.blue() > c.green() + 60 && c.blue() > c.red() + 60;
                    break;
                case Ink::Dark:
                    n += c.lightness() < 128;
                    break;
            }
        }
    return n;
}

struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;  // points from the page's top left
};

inline std::vector<Word> words(const QString& file) {
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    // Groups 1 to 4 are the box and 5 is the text, in which character entities stay as written.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">"
        "([^<]*)</word>"));
    std::vector<Word> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                       m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return out;
}

}  // namespace pdf
