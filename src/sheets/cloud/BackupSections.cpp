/*
 * Fills BackupSheet::Sections with factories for the concrete cards, so that BackupSheet.cpp can
 * build them without knowing their classes. A card factory left empty makes the sheet leave that
 * section out.
 */
#include "sheets/cloud/BackupBitbucketLink.h"
#include "sheets/cloud/BackupDetailsCard.h"
#include "sheets/cloud/BackupReadme.h"
#include "sheets/cloud/BackupReadmeCard.h"
#include "sheets/cloud/BackupSheet.h"
#include "sheets/cloud/BackupSync.h"
#include "sheets/cloud/BackupVisibilityCard.h"
#include "sheets/cloud/ConnectBitbucketRepoSheet.h"

namespace {
// Section needs a constructor taking context, project, model and parent in this order; a card
// built differently needs a lambda of its own, as the Bitbucket dialog has below.
template <class Section>
BackupSheet::SectionFactory section()
{
    return [](const AppContext& context, const Project& project, BackupStateModel* model, QWidget* parent) {
        return new Section(context, project, model, parent);
    };
}
} // namespace

BackupSheet::Sections BackupSheet::allSections()
{
    Sections sections;
    sections.newerChanges = section<BackupNewerChanges>();
    sections.upToDate = section<BackupUpToDate>();
    sections.diverged = section<BackupDiverged>();
    sections.readme = section<BackupReadmeCard>();
    sections.details = section<BackupDetailsCard>();
    sections.bitbucketLink = section<BackupBitbucketLink>();
    sections.visibility = section<BackupVisibilityCard>();
    // The raw model pointer becomes a QPointer here, so save() can tell when the model has gone
    // during its wait.
    sections.saveReadme = [](const AppContext&, const Project& project, BackupStateModel* model) {
        return BackupReadme::save(project, QPointer<BackupStateModel>(model));
    };
    sections.connectBitbucket = [](const AppContext& context, const Project& project,
                                   std::function<void()> onConnected, QWidget* parent) -> QDialog* {
        return new ConnectBitbucketRepoSheet(context, project, std::move(onConnected), parent);
    };
    return sections;
}
