#include "platform/qt/program_file_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPointer>
#include <QSortFilterProxyModel>

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>

#include "platform/qt/dialog_place.h"

namespace quorel {

const QString ProgramFileDialog::kProgramsFilter = QStringLiteral("Executable Programs (*)");
const QString ProgramFileDialog::kAllFilter = QStringLiteral("All (*)");

namespace {

// Under the programs filter: folders, files that may be executed, and the
// program suffixes of old (.exe .com .bat .pif).
class ProgramFilter : public QSortFilterProxyModel {
public:
    explicit ProgramFilter(QFileDialog& dialog) : QSortFilterProxyModel(&dialog), dialog_(dialog) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        // The selected filter comes back with or without its " (*)".
        if (!ProgramFileDialog::kProgramsFilter.startsWith(dialog_.selectedNameFilter())) {
            return true;
        }
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr) return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        if (info.isDir()) return true;
        static const QStringList programSuffixes{"exe", "com", "bat", "pif"};
        return info.isExecutable() || programSuffixes.contains(info.suffix(), Qt::CaseInsensitive);
    }

private:
    QFileDialog& dialog_;
};

// The entry of the folder whose name Qt reads as `name`, as the folder
// holds it; nothing when there is none.
std::optional<QByteArray> entryReadAs(const QByteArray& folder, const QString& name) {
    DIR* const dir = ::opendir(folder.isEmpty() ? "/" : folder.constData());
    if (dir == nullptr) return std::nullopt;
    std::optional<QByteArray> found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray bytes(entry->d_name);
        if (QFile::decodeName(bytes) == name) {
            found = bytes;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The path's bytes as the file system holds them. Qt reads a name that is
// not UTF-8 with replacement characters, which would name another file: such
// a part of the path is looked up in its folder.
std::string fileSystemBytes(const QString& path) {
    QByteArray bytes;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) bytes += '/';
        const QString& part = parts[i];
        QByteArray named = QFile::encodeName(part);
        if (part.contains(QChar::ReplacementCharacter)) {
            struct stat st = {};
            if (::lstat((bytes + named).constData(), &st) != 0) {
                if (const auto entry = entryReadAs(bytes.chopped(1), part)) named = *entry;
            }
        }
        bytes += named;
    }
    return bytes.toStdString();
}

}  // namespace

ProgramFileDialog::ProgramFileDialog(WindowSystem* windows, const std::string& homeFolder,
                                     QWidget* parent)
    : QFileDialog(parent), windows_(windows) {
    setWindowTitle(QStringLiteral("Program to run"));
    // Our own dialog, so that the filter below applies.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::HideNameFilterDetails, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    // The file need not exist, its folder must.
    setFileMode(QFileDialog::AnyFile);
    // The first pick starts in the home folder; later ones where the last ended.
    setDirectory(QString::fromStdString(homeFolder));
    setNameFilters({kProgramsFilter, kAllFilter});
    selectNameFilter(kProgramsFilter);
    auto* filter = new ProgramFilter(*this);
    setProxyModel(filter);
    connect(this, &QFileDialog::filterSelected, filter,
            [filter](const QString&) { filter->invalidate(); });
}

void ProgramFileDialog::accept() {
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        const QFileInfo chosen(files.first());
        if (!chosen.isDir() && !chosen.absoluteDir().exists()) {
            QMessageBox::warning(
                this, windowTitle(),
                QStringLiteral("The folder %1 does not exist.").arg(chosen.absolutePath()));
            return;
        }
    }
    QFileDialog::accept();
}

void ProgramFileDialog::done(int result) {
    // The field's completion list is a window of its own that Qt leaves
    // open when Enter in the field ends the dialog; left, it would take the
    // next click or key meant for the panel.
    for (QCompleter* completer : findChildren<QCompleter*>())
        if (completer->popup() != nullptr && completer->popup()->isVisible())
            completer->popup()->hide();
    if (windows_ == nullptr) {
        QFileDialog::done(result);
        return;
    }
    if (focusGiven_) return;  // it goes once the window system has answered
    focusGiven_ = true;
    windows_->dialogClosing(*this, cameFrom_);
    QPointer<ProgramFileDialog> self(this);
    windows_->afterHandOver([self, result] {
        if (self != nullptr) self->QFileDialog::done(result);
    });
}

std::optional<std::string> ProgramFileDialog::choose() {
    if (windows_ != nullptr) {
        cameFrom_ = windows_->dialogOpening();
        focusGiven_ = false;
    }
    if (!lastFile_.isEmpty()) selectFile(lastFile_);
    placeDialog(*this, windows_);
    floatAsDialog(*this);
    if (exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    lastFile_ = QFileInfo(files.first()).absoluteFilePath();
    return fileSystemBytes(lastFile_);
}

}  // namespace quorel
