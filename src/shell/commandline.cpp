// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/commandline.h"

#include "shell/japanese.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace commandline {

namespace {
// Qt's common options, read by the application object after us. The ones taking a value must be
// known as such, or their value would be read as an argument of ours.
constexpr struct {
    const char* name;
    bool takesValue;
} qtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"display", true},         {"geometry", true},
    {"style", true},           {"stylesheet", true},
    {"qmljsdebugger", true},   {"dialogs", true},
    {"fontengine", true},      {"name", true},
    {"visual", true},          {"reverse", false},
    {"widgetcount", false},    {"sync", false},
    {"nograb", false},         {"dograb", false},
};

// Puts the reason first and the full help after a blank line.
QString usageFailure(const QCommandLineParser& parser, const QString& why) {
    return why + QStringLiteral("\n\n") + parser.helpText();
}
}  // namespace

// Declares the options, parses, then lets the first matching case of one chain decide the outcome.
// It neither prints nor exits: texts and exit code go back in the Reading, and an unset exitCode
// means that the program goes on to start.
Reading read(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's own options are single-dash words ("-platform xcb").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("ロッカム百ます — 小学生の 計算練習（百ます計算、計算百問、プリント）"));
    // An option of the program's own: declared and added here, read into Choices below.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("この説明を表示して終わります。"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("バージョンを表示して終わります。"));
    const QCommandLineOption teacher(
        QStringLiteral("teacher"),
        QStringLiteral("学校のサーバーの「せんせい」の画面を開きます。"));
    parser.addOption(help);
    parser.addOption(version);
    const QCommandLineOption mark(
        QStringLiteral("mark"),
        QStringLiteral("かみの プリントの えや PDF を よみ、1まいごとに 1ぎょうの JSON で "
                       "かきだして 終わります（ファイルを つづけて かきます）。"));
    const QCommandLineOption sheet(
        QStringLiteral("sheet"),
        QStringLiteral("--mark と いっしょに: しるしの ない（まえに いんさつした）プリントを、"
                       "ばんごう N の プリントとして よみます。"),
        QStringLiteral("N"));
    parser.addOption(teacher);
    parser.addOption(mark);
    parser.addOption(sheet);
    parser.addPositionalArgument(QStringLiteral("FILE"), QString(), QStringLiteral("[FILE...]"));
    for (const auto& q : qtOptions) {
        // A value name is what makes QCommandLineParser expect a value, so flags get an empty one.
        // With "-platform xcb", xcb is taken as the option's value; otherwise it would count as a
        // FILE and be refused below.
        QCommandLineOption option(QString::fromLatin1(q.name), QString(),
                                  q.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    Reading r;
    // parse() reports an error by its result, where process() would print and end the program
    // itself. The order of the cases matters: help wins over version, and both win over wrong
    // combinations, so "--help --sheet 5" shows the help and ends with 0.
    if (!parser.parse(arguments)) {
        r.exitCode = usageError;
        r.err = usageFailure(parser, parser.errorText());
    } else if (parser.isSet(help)) {
        r.exitCode = 0;
        r.out = parser.helpText();
    } else if (parser.isSet(version)) {
        r.exitCode = 0;
        r.out = QStringLiteral("ロッカム百ます (hyakumasu) %1\n")
                    .arg(QStringLiteral(HYAKUMASU_VERSION));
    } else if (parser.isSet(mark) && parser.positionalArguments().isEmpty()) {
        r.exitCode = usageError;
        r.err =
            usageFailure(parser, QStringLiteral("--mark の あとに ファイルを かいてください。"));
    } else if (parser.isSet(sheet) && !parser.isSet(mark)) {
        r.exitCode = usageError;
        r.err =
            usageFailure(parser, QStringLiteral("--sheet は --mark と いっしょに つかいます。"));
    } else if (!parser.isSet(mark) && !parser.positionalArguments().isEmpty()) {
        r.exitCode = usageError;
        r.err = usageFailure(parser, QStringLiteral("オプションのほかに 引数は いりません: %1")
                                         .arg(parser.positionalArguments().join(u' ')));
    }
    // The choices are filled in even when an exit code is set, so a caller has to look at exitCode
    // first.
    r.choices.teacher = parser.isSet(teacher);
    // Files without --mark were refused above, so an empty list here means that no marking was
    // asked for.
    if (parser.isSet(mark)) r.choices.mark = parser.positionalArguments();
    // Decoded only when nothing has ended the run yet, so a bad number neither hides an earlier
    // error nor spoils --help.
    if (!r.exitCode && parser.isSet(sheet)) {
        QString why;
        r.choices.sheet = sheetnumber::decode(parser.value(sheet), &why);
        if (!r.choices.sheet) {
            r.exitCode = usageError;
            r.err = QStringLiteral("--sheet の ばんごう「%1」が ただしく ありません。%2\n")
                        .arg(parser.value(sheet), why);
        }
    }
    return r;
}

// Makes a QCoreApplication for the length of this call only, since the translators need one. It is
// destroyed on return, which leaves room for the real application object, as Qt allows one at a
// time.
Reading readArguments(int argc, char* argv[]) {
    // Without arguments there is nothing to read, and the start costs nothing more.
    if (argc < 2) return {};
    // The usage line names the program as a person types it, not by the path it ran from.
    char name[] = "hyakumasu";
    // QCoreApplication keeps references to argc and argv, so these locals are declared before it
    // and outlive it.
    char* coreArgv[] = {name, nullptr};
    int coreArgc = 1;
    QCoreApplication core(coreArgc, coreArgv);
    japanese::install(core);
    QStringList arguments;
    // Taken from the real argv, as `core` knows only the made-up name.
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    // Must follow japanese::install, because the help and error texts are translated while read()
    // builds them.
    Reading r = read(arguments);
    // Both texts are empty on a normal start, so nothing is printed then.
    std::fputs(r.out.toUtf8().constData(), stdout);
    std::fputs(r.err.toUtf8().constData(), stderr);
    return r;
}

}  // namespace commandline
