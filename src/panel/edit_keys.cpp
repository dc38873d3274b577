// The edit keys of the panel's list: "+" adds before the selected entry,
// "_" adds at the end, "=" changes the selected entry, "-" deletes it after
// confirmation, "|" sets its working directory. The key handler's frame
// (key_handler.cpp) checks the selection, calls EditKey and saves the menu
// afterwards, whatever happened here.

#include <optional>
#include <string>

#include "menufile/ini_file.h"
#include "menufile/menu_file.h"
#include "panel/user_form.h"
#include "platform/command_words.h"
#include "platform/platform.h"

namespace quorel {

namespace {

const std::string kCaption = "Quorel";

bool ask(Platform& platform, const std::string& prompt, std::string& value) {
    return platform.inputQuery(kCaption, prompt, value);
}

// The "Text in menu:" dialog, asked again as long as the menu file could not
// keep the text; blanks at its ends are dropped. False on Cancel.
bool askForText(Platform& platform, std::string& text) {
    std::string typed = text;
    for (;;) {
        if (!ask(platform, "Text in menu:", typed)) return false;
        const std::string trimmed = trimEntryText(typed);
        if (const std::optional<std::string> reason = entryTextRefusal(trimmed)) {
            platform.showMessage(*reason);
            continue;  // ask again with the text as it was typed
        }
        text = trimmed;
        return true;
    }
}

// Asks for an entry's text and command, starting from the given ones. A
// command beginning with "?" is replaced by a program picked with the
// file-open dialog, written so that the line runs exactly that file. True
// only when both input dialogs were confirmed and a picker shown was not
// cancelled nor its file refused; otherwise text and command are left as
// they were. (Storing the
// entry with an empty command after a cancelled picker would lose the
// command of the entry being changed.)
bool askForEntry(Platform& platform, std::string& text, std::string& command) {
    std::string newText = text;
    if (!askForText(platform, newText)) return false;
    std::string newCommand = command;
    // The one dialog that offers the installed applications by name; asked
    // again, with what was typed, while the file could not store it.
    for (;;) {
        if (!platform.inputCommandQuery(kCaption, "Command:", newCommand)) return false;
        const std::optional<std::string> reason = typedValueRefusal("A command line", newCommand);
        if (!reason) break;
        platform.showMessage(*reason);
    }
    if (!newCommand.empty() && newCommand.front() == '?') {
        const std::optional<std::string> path = platform.openProgramFile();
        if (!path) return false;
        // Stored otherwise, the row would run another file, or none.
        if (const std::optional<std::string> reason = programFileRefusal(*path)) {
            platform.showMessage(*reason);
            return false;
        }
        newCommand = quotedForCommandLine(*path);
    }
    text = std::move(newText);
    command = std::move(newCommand);
    return true;
}

}  // namespace

void TUserForm::EditKey(char& Key, int& a) {
    // The panel grows or shrinks at its lower edge: Top and Left stay.
    const auto resizeAndRepaint = [this] {
        ResizeToRows();
        ListBox1->viewport()->repaint();
    };

    switch (Key) {
        case '+': {  // add before the selected entry, which moves down
            std::string text, command;
            if (!askForEntry(platform(), text, command)) return;
            ListBox1->insert(a, text);
            ListBox2->insert(a, command);
            resizeAndRepaint();
            return;  // a stays: the new entry is selected at the end
        }
        case '_': {  // add at the end; also how an empty menu gets its first entry
            std::string text, command;
            if (!askForEntry(platform(), text, command)) return;
            ListBox1->append(text);
            ListBox2->append(command);
            resizeAndRepaint();
            a = ListBox1->rowCount() - 1;
            return;
        }
        case '=': {  // change the selected entry in place
            std::string text = ListBox1->text(a);
            std::string command = ListBox2->text(a);
            if (!askForEntry(platform(), text, command)) return;
            ListBox1->setText(a, text);
            ListBox2->setText(a, command);
            ListBox1->viewport()->repaint();
            return;
        }
        case '-': {  // delete: confirming the text untouched is the user's yes
            std::string answer = ListBox1->text(a);
            if (!ask(platform(), "Delete:", answer)) return;
            if (answer != ListBox1->text(a)) return;
            ListBox1->remove(a);
            ListBox2->remove(a);
            resizeAndRepaint();
            if (ListBox1->rowCount() == 0) {
                // An empty menu asks for its first entry at once, in a whole
                // run of the key handler of its own (which saves too).
                Key = '_';
                ListBox1KeyPress(Key);
                if (ListBox1->rowCount() == 0) RollUp("");
            }
            if (a > ListBox1->rowCount() - 1) a = ListBox1->rowCount() - 1;
            return;
        }
        case '|': {  // the working directory, kept under the entry's command line
            const std::string command = ListBox2->text(a);
            if (const std::optional<std::string> reason = workDirectoryRefusal(command)) {
                platform().showMessage(*reason);
                return;
            }
            IniFile ini(FWinDir, kMenuFileName);
            std::string directory = ini.readString(kWorkDirectorySection, command, "");
            for (;;) {
                if (!ask(platform(), "Workdirectory", directory)) return;
                const std::optional<std::string> reason =
                    typedValueRefusal("A working directory", directory);
                if (!reason) break;
                platform().showMessage(*reason);
            }
            ini.writeString(kWorkDirectorySection, command, directory);
            ini.commit();
            return;
        }
        default:
            return;
    }
}

}  // namespace quorel
