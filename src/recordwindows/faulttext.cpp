// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/faulttext.h"

#include <QDir>
#include <QHash>

using records::Fault;

namespace {

// What the school's server refused, by the part it named.
QString refusedText(const QString& part) {
    // The name and the child are answered ahead of the table because their sentences do not fit
    // its pattern: one asks for another name, the other says that the name is gone.
    if (part == QLatin1String("name"))
        return QStringLiteral(
            "がっこうの サーバーが その なまえを うけつけませんでした。ほかの なまえに "
            "してください。");
    if (part == QLatin1String("child"))
        return QStringLiteral("がっこうの サーバーに この きろくの なまえが もう ありません。");
    // Built at the first call and kept for later ones. Keys must match the server's word exactly,
    // case included: "grade" puts がくねん into the sentence below.
    static const QHash<QString, QString> parts = {
        {QStringLiteral("grade"), QStringLiteral("がくねん")},
        {QStringLiteral("unit"), QStringLiteral("もんだいの しゅるい")},
        {QStringLiteral("count"), QStringLiteral("もんだいの かず")},
        {QStringLiteral("time"), QStringLiteral("じかん")},
        {QStringLiteral("wrong"), QStringLiteral("まちがえた もんだい")},
        {QStringLiteral("sheet"), QStringLiteral("プリントの もんだい")},
    };
    // A part that is not in the table, an empty one too, gets the general sentence, so the
    // server's raw word is not shown to the reader.
    if (parts.contains(part))
        return QStringLiteral("がっこうの サーバーが きろくの「%1」を うけつけませんでした。")
            .arg(parts.value(part));
    return QStringLiteral("がっこうの サーバーが その きろくを うけつけませんでした。");
}

}  // namespace

// What detail holds depends on the fault: a path, a count, a driver, service or class name, a
// message, or the name of a refused part. Whoever sets a fault must fill detail to suit its
// sentence here. place is the same text with the platform's separators, for the faults whose
// detail is a path.
QString faultText(const records::Result& result) {
    const QString& detail = result.detail;
    const QString place = QDir::toNativeSeparators(detail);
    // There is no default label, so a compiler that warns about switches can point out a Fault
    // without a sentence. The return after the switch answers values outside the enumeration.
    switch (result.fault) {
        case Fault::None:
            return {};
        case Fault::DiskFull:
            return QStringLiteral("ディスクが いっぱいです。");
        case Fault::CannotWrite:
            return QStringLiteral("「%1」に かきこめません。").arg(place);
        case Fault::InUse:
            return QStringLiteral("ほかの プログラムが つかっています。");
        case Fault::NameTaken:
            return QStringLiteral("おなじ なまえが もう あります。");
        // These hand detail on unchanged, so an empty detail gives an empty text, which a caller
        // cannot tell from Fault::None.
        case Fault::NameRefused:
        case Fault::PlanRefused:
        case Fault::SettingsWrong:
            return detail;  // the rule's own words
        case Fault::GradeRefused:
            return QStringLiteral("がくねんは 1から 6で えらんでください。");
        case Fault::NoSuchName:
            return QStringLiteral("その なまえは もう ありません。");
        case Fault::GuestFixed:
            return QStringLiteral("「ゲスト」は かえられません。");
        case Fault::NamesFromTeacher:
            return QStringLiteral("なまえは せんせいが きめます。せんせいに いってね。");
        case Fault::BadRun:
            return QStringLiteral("きろくの なかみが たりません。");
        case Fault::NoPlanSheet:
            return QStringLiteral("けいかくの プリントが ありません。");
        case Fault::NoPlans:
            return QStringLiteral("ここでは けいかくを つくれません。");
        case Fault::NoStore:
            return QStringLiteral("きろくを しまう ばしょが つかえません。");
        case Fault::CannotOpen:
            return QStringLiteral("きろくの ファイル「%1」を ひらけませんでした。").arg(place);
        case Fault::NoDriver:
            return QStringLiteral(
                       "データベースの ドライバ（%1）が ありません。かんりしゃに "
                       "しらせてください。")
                .arg(detail);
        case Fault::Damaged:
            return QStringLiteral(
                       "きろくの ファイル「%1」が よめず、べつの なまえに うつすことも "
                       "できませんでした。")
                .arg(place);
        // The path here is where the old file lies after the move, not the file now in use. Newer
        // below uses it in the same way.
        case Fault::MovedAside:
            return QStringLiteral(
                       "記録のファイルがこわれていて読めなかったため、新しいファイルで"
                       "始めました。前のファイルは「%1」に残してあります。")
                .arg(place);
        case Fault::Newer:
            return QStringLiteral(
                       "記録のファイルが、このプログラムより新しい版で作られていて読めないため、"
                       "新しいファイルで始めました。前のファイルは「%1」に残してあります。")
                .arg(place);
        // The count arrives as text in detail and is inserted as it stands.
        case Fault::Unreadable:
            return QStringLiteral(
                       "この パソコンの きろくに よめない きろくが %1こ ありました。"
                       "その きろくは みせません。")
                .arg(detail);
        case Fault::ServerUnreadable:
            return QStringLiteral(
                       "がっこうの サーバーに よめない きろくが %1こ ありました。その きろくは "
                       "みせません。かんりしゃに しらせてください。")
                .arg(detail);
        case Fault::NotWritten:
            return QStringLiteral("きろくを ファイルに かきだせませんでした（%1）。").arg(detail);
        case Fault::Driver:
            return QStringLiteral("きろくの ファイルが つかえませんでした（%1）。").arg(detail);
        // This sentence promises that runs stay on this machine and are sent later.
        // teacherFaultText has its own words for this fault because that promise does not hold
        // there.
        case Fault::ServerAway:
            return QStringLiteral(
                "がっこうの サーバーに つながりません。きろくは この パソコンに "
                "のこして、つながったら おくります。");
        case Fault::ServerUnproven:
            return QStringLiteral(
                "がっこうの サーバーを たしかめられません。なまえも パスワードも おくって "
                "いません。かんりしゃに しらせてください。きろくは のこして あります。");
        case Fault::LoginRefused:
            return QStringLiteral(
                "がっこうの サーバーに はいれません（なまえ・パスワード・データベース"
                "を たしかめてください）。かんりしゃに しらせてください。きろくは "
                "のこして あります。");
        case Fault::NoService:
            return QStringLiteral(
                       "がっこうの サーバーの せってい「%1」が pg_service.conf に ありません。"
                       "かんりしゃに しらせてください。きろくは のこして あります。")
                .arg(detail);
        case Fault::NoSchema:
            return QStringLiteral(
                "がっこうの サーバーに hyakumasu の データベースが ありません。かんりしゃに "
                "しらせてください。きろくは のこして あります。");
        case Fault::SchemaOld:
            return QStringLiteral(
                       "がっこうの サーバーの データベースが ふるい かたち です（%1）。"
                       "かんりしゃに しらせてください。きろくは のこして あります。")
                .arg(detail);
        case Fault::SchemaNew:
            return QStringLiteral(
                       "がっこうの サーバーの データベースが この プログラム より あたらしい "
                       "かたち です（%1）。プログラムを あたらしく してください。きろくは "
                       "のこして あります。")
                .arg(detail);
        case Fault::NoClass:
            return QStringLiteral(
                       "クラス「%1」が がっこうの サーバーに ありません（または みることが "
                       "できません）。かんりしゃに しらせてください。")
                .arg(detail);
        case Fault::NoRights:
            return QStringLiteral(
                "がっこうの サーバーで この パソコンに けんりが ありません。かんりしゃに "
                "しらせてください。きろくは のこして あります。");
        case Fault::ServerRefused:
            return QStringLiteral("がっこうの サーバーが うけつけませんでした（%1）。").arg(detail);
        // detail is a key such as "count" here, not words for a reader, so refusedText translates
        // it.
        case Fault::DataRefused:
            return refusedText(detail);
        case Fault::Cancelled:
            return QStringLiteral("がっこうの サーバーを まつのを やめました。");
        case Fault::TimedOut:
            return QStringLiteral(
                "がっこうの サーバーの こたえが おそすぎます。きろくは この パソコンに "
                "のこして、あとで おくります。");
    }
    return {};
}

// The teacher's machine keeps nothing to send later, and its login is the teacher's own: its
// words say what is true for it and what the teacher can do.
QString teacherFaultText(const records::Result& result) {
    // Joined on with + after arg() has run, so a detail is only ever put into the sentence before
    // it.
    const QString admin = QStringLiteral("かんりしゃに しらせてください。");
    switch (result.fault) {
        // Faults that may pass by themselves, this one, Cancelled and TimedOut, tell the teacher
        // to press よみなおす instead of calling the administrator.
        case Fault::ServerAway:
            return QStringLiteral(
                "がっこうの サーバーに つながりません。つながったら「よみなおす」を "
                "おしてください。");
        case Fault::ServerUnproven:
            return QStringLiteral(
                       "がっこうの サーバーを たしかめられません。せんせいの なまえも "
                       "パスワードも おくって いません。") +
                   admin;
        case Fault::LoginRefused:
            return QStringLiteral(
                       "がっこうの サーバーに せんせいの なまえで はいれません（なまえ・"
                       "パスワード・データベースを たしかめてください）。") +
                   admin;
        case Fault::NoService:
            return QStringLiteral(
                       "がっこうの サーバーの せってい「%1」が pg_service.conf に ありません。")
                       .arg(result.detail) +
                   admin;
        case Fault::NoSchema:
            return QStringLiteral(
                       "がっこうの サーバーに hyakumasu の データベースが ありません。") +
                   admin;
        case Fault::SchemaOld:
            return QStringLiteral("がっこうの サーバーの データベースが ふるい かたち です（%1）。")
                       .arg(result.detail) +
                   admin;
        // The remedy is a newer program on this machine, so the sentence says that and leaves out
        // the administrator.
        case Fault::SchemaNew:
            return QStringLiteral(
                       "がっこうの サーバーの データベースが この プログラム より あたらしい "
                       "かたち です（%1）。プログラムを あたらしく してください。")
                .arg(result.detail);
        case Fault::NoRights:
            return QStringLiteral(
                       "がっこうの サーバーで せんせいの なまえに けんりが ありません。") +
                   admin;
        // The shared sentence places the unreadable runs on this computer; this one gives only
        // their count.
        case Fault::Unreadable:
            return QStringLiteral("よめない きろくが %1こ ありました。その きろくは みせません。")
                .arg(result.detail);
        case Fault::Cancelled:
            return QStringLiteral(
                "よみこみを やめました。もういちど よむときは「よみなおす」を おしてください。");
        case Fault::TimedOut:
            return QStringLiteral(
                "がっこうの サーバーの こたえが おそすぎます。すこし たってから「よみなおす」を "
                "おしてください。");
        // Faults without a case here share the pupils' words. Because of this default a compiler
        // will not point out a new Fault, so one whose shared sentence speaks of runs kept for
        // later needs its own case above.
        default:
            return faultText(result);
    }
}

// The text has three parts: what failed, why, and what happens next. With a journal it promises
// that the run goes into the file later; without one, only that another attempt follows the next
// drill. arg() binds tighter than +, so the path goes into the last part alone and a percent sign
// in the reason is left as it is.
QString notKeptText(const records::Result& why, const QString& journal) {
    if (!journal.isEmpty())
        return QStringLiteral("きろくを まだ ファイルに いれられません。") + faultText(why) +
               QStringLiteral(
                   "きろくは「%1」に とって あるので、あとで ファイルに いれます。"
                   "れんしゅうは いつもどおり できます。")
                   .arg(QDir::toNativeSeparators(journal));
    return QStringLiteral("きろくを のこせませんでした。") + faultText(why) +
           QStringLiteral(
               "れんしゅうは いつもどおり できます。"
               "つぎに おわった ときに、もういちど のこします。");
}

// Only the opening depends on making; the reason comes from the teacher's wording, since the plan
// is changed from the teacher's window.
QString classPlanNotChangedText(const records::Result& why, bool making) {
    return (making ? QStringLiteral("けいかくを つくれませんでした。")
                   : QStringLiteral("けいかくを やめられませんでした。")) +
           teacherFaultText(why);
}

// Gives at most two lines, one for journaled runs and one for runs held only in memory. With 3
// journaled and 1 in memory both appear; with 0 and 2 only the second does; with none the result
// is empty.
QString waitingText(const records::Waiting& waiting) {
    QStringList said;
    // The path is named only when it is known. It is inserted after the count, so a percent sign
    // in the path is not taken for a placeholder.
    if (waiting.journaled > 0 && !waiting.journal.isEmpty())
        said << QStringLiteral(
                    "まだ ファイルに はいって いない きろくが %1こ あります。「%2」に とって "
                    "あるので、つぎに はじめた ときに いれます。")
                    .arg(waiting.journaled)
                    .arg(QDir::toNativeSeparators(waiting.journal));
    else if (waiting.journaled > 0)
        said << QStringLiteral(
                    "まだ ファイルに はいって いない きろくが %1こ あります。つぎに はじめた "
                    "ときに いれます。")
                    .arg(waiting.journaled);
    // A test of its own and not an else, because both kinds of run can be waiting at once. These
    // are the ones lost when the program ends, so they are said even after a journal line.
    if (waiting.inMemory > 0)
        said << QStringLiteral(
                    "どこにも かきこめなかった きろくが %1こ あります。おわると きえます。")
                    .arg(waiting.inMemory);
    return said.join(QLatin1Char('\n'));
}

// Each sentence says what to do next, and most name the もう いちど button, so their wording must
// follow that button's caption.
QString cameraFaultText(CameraFault fault) {
    switch (fault) {
        case CameraFault::None:
            return {};
        case CameraFault::NoCamera:
            return QStringLiteral(
                "カメラが みつかりません。カメラを つないでから 「もう いちど」を "
                "おしてください。");
        case CameraFault::Busy:
            return QStringLiteral(
                "カメラは いま ほかの プログラムが つかっています。そちらを とじてから "
                "「もう いちど」を おしてください。");
        case CameraFault::Gone:
            return QStringLiteral(
                "カメラが はずれました。つなぎなおしてから 「もう いちど」を おしてください。");
        case CameraFault::NoPermission:
            return QStringLiteral(
                "この コンピューターの せっていで、カメラを つかう ことが できません。"
                "コンピューターの かかりの ひとに きいてください。");
        // Leaves the switch for the general sentence below, which also answers a value outside the
        // enumeration.
        case CameraFault::Broken:
            break;
    }
    return QStringLiteral(
        "カメラが うごきません。つなぎなおしてから 「もう いちど」を おしてください。");
}
