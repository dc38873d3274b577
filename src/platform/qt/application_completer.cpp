#include "platform/qt/application_completer.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/failure.h"
#include "platform/qt/installed_applications.h"

namespace quorel {

namespace {

// The installed applications kept by the program (installed_applications.h),
// searched at each key. Without the GIO module nothing is offered, and the
// session's log says why, once.
std::vector<gio::DesktopApplication> searchInstalled(const std::string& typed) {
    try {
        return InstalledApplications::search(typed);
    } catch (const Failure& failure) {
        static std::once_flag told;
        std::call_once(told, [&] { std::fprintf(stderr, "%s\n", failure.what()); });
        return {};
    }
}

// Rows the list shows at once; more scroll.
constexpr int kRowsShown = 8;
// What a row shows when neither the theme nor the fallbacks know its icon.
const QString kGenericIcon = QStringLiteral("application-x-executable");

// A program's icon is looked up as GTK looks it up: where Qt has no icon
// theme of the desktop's (no platform theme: hicolor alone), the icons that
// GTK falls back to (Adwaita) stand in for it.
void useToolkitFallbackTheme() {
    static const bool done = [] {
        const QString fallback = QIcon::fallbackThemeName();
        if (!fallback.isEmpty() && fallback != QLatin1String("hicolor")) return true;
        for (const QString& folder : QIcon::themeSearchPaths()) {
            if (QFileInfo::exists(folder + QStringLiteral("/Adwaita/index.theme"))) {
                QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
                break;
            }
        }
        return true;
    }();
    (void)done;
}

// A desktop entry's Icon: a file's path, or a name in the icon theme (a
// name written with its file's extension too); then the generic icon.
QIcon desktopIcon(const QString& icon) {
    if (icon.startsWith(u'/')) {
        if (QFileInfo(icon).isFile()) return QIcon(icon);
    } else if (!icon.isEmpty()) {
        useToolkitFallbackTheme();
        QString name = icon;
        for (const char* extension : {".png", ".svg", ".xpm"})
            if (name.endsWith(QLatin1String(extension))) name.chop(4);
        const QIcon themed = QIcon::fromTheme(name);
        if (!themed.isNull()) return themed;
    }
    useToolkitFallbackTheme();
    return QIcon::fromTheme(kGenericIcon);
}

}  // namespace

void ApplicationListModel::setApplications(std::vector<gio::DesktopApplication> applications) {
    beginResetModel();
    applications_ = std::move(applications);
    icons_.assign(applications_.size(), QIcon());
    iconsFound_.assign(applications_.size(), false);
    endResetModel();
}

int ApplicationListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(applications_.size());
}

QVariant ApplicationListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    const gio::DesktopApplication& app = applications_[row];
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(app.name);
        case Qt::EditRole:
        case Qt::ToolTipRole:
            return QString::fromStdString(app.commandLine);
        case Qt::DecorationRole:
            // Only the rows drawn look their icons up in the theme.
            if (!iconsFound_[row]) {
                icons_[row] = desktopIcon(QString::fromStdString(app.icon));
                iconsFound_[row] = true;
            }
            return icons_[row];
        default:
            return {};
    }
}

ApplicationCompleter::ApplicationCompleter(QLineEdit* field, Search search)
    : QObject(field),
      field_(field),
      search_(search ? search : Search(&searchInstalled)),
      model_(new ApplicationListModel(this)),
      completer_(new QCompleter(model_, this)) {
    // The list is this object's to fill: the completer shows it as it is
    // and never writes into the field while the user moves through it.
    completer_->setWidget(field_);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setMaxVisibleItems(kRowsShown);
    completer_->popup()->installEventFilter(this);
    // One row's size stands for all: the list never asks every row for its
    // icon to lay itself out.
    if (auto* list = qobject_cast<QListView*>(completer_->popup())) list->setUniformItemSizes(true);
    connect(
        completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
        [this](const QModelIndex& index) { field_->setText(index.data(Qt::EditRole).toString()); });
    connect(field_, &QLineEdit::textEdited, this, &ApplicationCompleter::lookUp);
    if (!search) {
        // Applications installed or removed while the dialog is open: the
        // list is brought up to date for what the field holds.
        InstalledApplications& installed = InstalledApplications::instance();
        installed.preload();
        connect(&installed, &InstalledApplications::changed, this, [this] {
            if (!field_->text().trimmed().isEmpty()) lookUp(field_->text());
        });
    }
}

void ApplicationCompleter::lookUp(const QString& typed) {
    if (typed.trimmed().isEmpty()) {
        offer(typed, {});
        return;
    }
    using Found = std::vector<gio::DesktopApplication>;
    auto* watcher = new QFutureWatcher<Found>(this);
    connect(watcher, &QFutureWatcher<Found>::finished, this, [this, watcher, typed] {
        offer(typed, watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(search_, typed.toStdString()));
}

void ApplicationCompleter::offer(const QString& typed, std::vector<gio::DesktopApplication> found) {
    if (typed != field_->text()) return;  // a later key's search has the word
    QAbstractItemView* popup = completer_->popup();
    model_->setApplications(std::move(found));
    if (model_->rowCount() == 0) {
        popup->hide();
    } else {
        completer_->complete(placeOfList());
        fitListToRows();
        // No row is chosen until the user moves into the list.
        popup->setCurrentIndex(QModelIndex());
    }
    emit offersChanged(typed);
}

// The list lies below the whole dialog, its OK and Cancel included, as
// wide as the dialog or as its rows need; where the monitor has more room
// above the dialog than below it, above it (the completer's own choice,
// from the rectangle it is given). It never covers the field or the buttons.
QRect ApplicationCompleter::placeOfList() const {
    const QWidget* dialog = field_->window();
    const QRect frame = dialog->frameGeometry();
    const QAbstractItemView* popup = completer_->popup();
    const int rowsWidth = popup->sizeHintForColumn(0) + 2 * popup->frameWidth() +
                          popup->verticalScrollBar()->sizeHint().width();
    const QPoint topLeft = field_->mapFromGlobal(frame.topLeft());
    // The list begins on the rectangle's last row: one more reaches the frame's bottom edge.
    return {topLeft.x(), topLeft.y(), std::max(frame.width(), rowsWidth), frame.height() + 1};
}

// As high as its rows, eight at most: no part of a row beyond them shows.
// Where the monitor has less room, as many whole rows as fit.
void ApplicationCompleter::fitListToRows() {
    QAbstractItemView* popup = completer_->popup();
    const int rowHeight = popup->sizeHintForRow(0);
    if (rowHeight <= 0) return;
    const int frame = 2 * popup->frameWidth();
    const int wanted = std::min(model_->rowCount(), kRowsShown) * rowHeight + frame;
    QRect place = popup->geometry();
    const int rows = std::max(1, (std::min(wanted, place.height()) - frame) / rowHeight);
    const int height = rows * rowHeight + frame;
    if (height == place.height()) return;
    // Above the dialog it keeps its lower edge there.
    if (place.bottom() < field_->window()->frameGeometry().top())
        place.setTop(place.bottom() - height + 1);
    else
        place.setHeight(height);
    popup->setGeometry(place);
}

bool ApplicationCompleter::eventFilter(QObject* watched, QEvent* event) {
    // With no row chosen, Return is the dialog's: the list goes, the dialog
    // takes the key as if the list had never been there.
    if (watched == completer_->popup() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !completer_->popup()->currentIndex().isValid()) {
            completer_->popup()->hide();
            QCoreApplication::postEvent(
                field_, new QKeyEvent(QEvent::KeyPress, key->key(), key->modifiers()));
            return true;
        }
    }
    return false;
}

}  // namespace quorel
