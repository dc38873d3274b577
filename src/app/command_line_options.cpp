/*
 * Turns the argument list into one action, with the menu number or the text that goes with it. The
 * checks run from the general to the particular: what the parser rejects, stray words, more than
 * one option, and last the value of the chosen option. A failed check returns Invalid at once,
 * with a one-line reason made by refusal(). Nothing is printed here and the program is not ended;
 * both are left to the caller.
 */
#include "app/command_line_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace quorel {

namespace {

// One line whatever the user typed: control characters are shown as '?'.
std::string refusal(QString why) {
    // The hint in brackets follows directly, so a closing full stop is cut first.
    if (why.endsWith(QLatin1Char('.'))) why.chop(1);
    for (QChar& c : why)
        if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
    return "quorel: " + why.toStdString() + " (see quorel --help)";
}

}  // namespace

CommandLineOptions parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A launcher on the top edge of the screen: a click on the edge, or the "
                       "key 1, 2 or 3, drops one of three menus of programs."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version."));
    const QCommandLineOption menu(
        QStringLiteral("menu"),
        QStringLiteral("Drops menu <n> (1, 2 or 3) of the running Quorel on the monitor under "
                       "the pointer, as the key <n> does. For key bindings."),
        QStringLiteral("n"));
    const QCommandLineOption quit(QStringLiteral("quit"),
                                  QStringLiteral("Ends the running Quorel."));
    parser.addOptions({help, version, menu, quit});
    // "-platform" is one unknown option, not eight unknown letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);

    CommandLineOptions result;
    using Action = CommandLineOptions::Action;
    // parse() only reports a failure, where process() would print it and exit. "--menu" with no
    // value after it fails here too.
    if (!parser.parse(arguments)) {
        result.action = Action::Invalid;
        result.text = refusal(parser.errorText());
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.action = Action::Invalid;
        result.text = refusal(QStringLiteral("no arguments are taken, only options: '%1'")
                                  .arg(parser.positionalArguments().constFirst()));
        return result;
    }
    // "--menu 1 --menu 2" sets a single option, so this count is 1; the number of values, 2, is
    // what refuses it. A repeated --quit passes.
    const int chosen = int(parser.isSet(help)) + int(parser.isSet(version)) +
                       int(parser.isSet(menu)) + int(parser.isSet(quit));
    if (chosen > 1 || parser.values(menu).size() > 1) {
        result.action = Action::Invalid;
        result.text = refusal(QStringLiteral("one option at a time"));
        return result;
    }
    if (parser.isSet(help)) {
        result.action = Action::Help;
        // The parser names the program after the application object, which
        // does not exist yet: the first line is written here.
        const QString text = parser.helpText();
        // The parser's text is kept from its first line break on, trimmed at both ends and given
        // one line break back. The closing one is added when the text is printed.
        result.text =
            "Usage: quorel [options]" +
            text.mid(text.indexOf(QLatin1Char('\n'))).trimmed().prepend('\n').toStdString();
    } else if (parser.isSet(version)) {
        result.action = Action::Version;
        result.text = "quorel " QUOREL_VERSION;
    } else if (parser.isSet(quit)) {
        result.action = Action::Quit;
    } else if (parser.isSet(menu)) {
        const QString n = parser.value(menu);
        // Compared as text because toInt() would also accept forms such as "01". After this check
        // the conversion cannot fail.
        if (n != QLatin1String("1") && n != QLatin1String("2") && n != QLatin1String("3")) {
            result.action = Action::Invalid;
            result.text = refusal(QStringLiteral("--menu takes 1, 2 or 3, not '%1'").arg(n));
            return result;
        }
        result.action = Action::Menu;
        result.menu = n.toInt();
    }
    // With no option set, the default action Run is what returns.
    return result;
}

}  // namespace quorel
