#include "platform/qt/application_completer.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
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
                const QString icon = QString::fromStdString(app.icon);
                icons_[row] = icon.startsWith(u'/') ? QIcon(icon) : QIcon::fromTheme(icon);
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
        completer_->complete();
        // No row is chosen until the user moves into the list.
        popup->setCurrentIndex(QModelIndex());
    }
    emit offersChanged(typed);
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
