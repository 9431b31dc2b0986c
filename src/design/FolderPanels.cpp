/*
 * Asks for folders through a replaceable provider, which by default runs a modal Qt file dialog.
 * The two free functions supply the wording and go through the current instance, so a provider
 * installed earlier answers them too. Single and multiple choice share one dialog routine and
 * differ in how its views select.
 */
#include "design/FolderPanels.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace {
// The non-native dialog: it can show the message line and select several folders.
class FileDialogPanels : public FolderPanels {
public:
    std::optional<QString> chooseFolder(const QString& title, const QString& message) override
    {
        const auto chosen = run(title, message, false);
        // An accepted dialog without a selection counts as cancelled, which also keeps
        // constFirst() off an empty list.
        if (!chosen || chosen->isEmpty())
            return std::nullopt;
        return chosen->constFirst();
    }

    std::optional<QStringList> chooseFolders(const QString& title, const QString& message) override
    {
        return run(title, message, true);
    }

private:
    static std::optional<QStringList> run(const QString& title, const QString& message, bool several)
    {
        QFileDialog dialog(QApplication::activeWindow(), title);
        // The steps below reach into the dialog's own layout and views, which a native dialog
        // wouldn't offer.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // rowCount() is the first free row: in a grid of 4 rows and 3 columns the message goes to
        // row 4 across all 3. With another kind of layout it is left out.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            auto* label = new QLabel(message, &dialog);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
        }
        // Directory mode selects a single folder by itself, so the dialog's list and detail views,
        // found by their object names, are switched to extended selection.
        if (several) {
            for (auto* view : dialog.findChildren<QAbstractItemView*>(QStringLiteral("listView")))
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
            for (auto* view : dialog.findChildren<QAbstractItemView*>(QStringLiteral("treeView")))
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.selectedFiles();
    }
};

std::shared_ptr<FolderPanels>& current()
{
    // Created on first use, so it is ready whenever another file's code asks for it.
    static std::shared_ptr<FolderPanels> panels = std::make_shared<FileDialogPanels>();
    return panels;
}
}

FolderPanels& FolderPanels::instance()
{
    // The reference lasts as long as the provider does: don't keep it across setInstance(), which
    // may destroy the old one.
    return *current();
}

void FolderPanels::setInstance(std::shared_ptr<FolderPanels> panels)
{
    // Passing null brings back the file dialogs, which is how a replacement is undone.
    current() = panels ? std::move(panels) : std::make_shared<FileDialogPanels>();
}

std::optional<QString> chooseNewProjectFolder()
{
    return FolderPanels::instance().chooseFolder(
        QStringLiteral("Choose a folder for your new project"),
        QStringLiteral("Pick an empty folder or create a new one. VimboKelve will set it up for you."));
}

std::optional<QStringList> chooseExistingProjectFolders()
{
    return FolderPanels::instance().chooseFolders(
        QStringLiteral("Open existing projects"),
        QStringLiteral("Pick one or more folders. VimboKelve will set each one up."));
}
