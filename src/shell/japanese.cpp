// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/japanese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace japanese {

namespace {
// Qt texts that Debian's Japanese catalogue for Qt 6.4 lacks: the file dialog's type column.
constexpr struct {
    const char* context;
    const char* source;
    const char* japanese;
} missing[] = {
    {"QAbstractFileIconProvider", "Drive", "ドライブ"},
    {"QAbstractFileIconProvider", "File", "ファイル"},
    {"QAbstractFileIconProvider", "%1 File", "%1 ファイル"},
    {"QAbstractFileIconProvider", "Folder", "フォルダー"},
    {"QAbstractFileIconProvider", "Alias", "エイリアス"},
    {"QAbstractFileIconProvider", "Shortcut", "ショートカット"},
    {"QAbstractFileIconProvider", "Unknown", "不明"},
};

// Stands behind Qt's own catalogue: a lookup reaches this table only when the catalogue has no
// answer.
class MissingTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override {
        // Context and source must both match exactly. "%1 File" comes back as "%1 ファイル", its
        // marker still in place for the caller to fill.
        for (const auto& m : missing)
            if (std::strcmp(context, m.context) == 0 && std::strcmp(source, m.source) == 0)
                return QString::fromUtf8(m.japanese);
        // A null string tells Qt the text is not found here.
        return {};
    }
    // With no file loaded the base class would report itself empty, and installTranslator would
    // then return false.
    bool isEmpty() const override { return false; }
};
}  // namespace

bool install(QCoreApplication& app) {
    // Set before the catalogue is tried, so number and date forms are Japanese even when false is
    // returned.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* qt = new QTranslator(&app);
    if (!qt->load(QStringLiteral("qtbase_ja"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    // Qt asks the translator installed last first, so the catalogue must follow this one to take
    // precedence.
    QCoreApplication::installTranslator(new MissingTexts(&app));
    return QCoreApplication::installTranslator(qt);
}

}  // namespace japanese
