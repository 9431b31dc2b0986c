#pragma once
#include "design/SheetFrame.h"
#include "design/AppContext.h"
#include "design/NoteField.h"
#include "git/GitRecords.h"
#include "projects/Project.h"
#include "sheets/branches/BranchSheetParts.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <functional>
#include <optional>

class QStackedLayout;

// Names one snapshot as a version: an annotated tag (the slug of the typed name) on that commit, with the note
// or "Version: " and the name as its message. Proposes the next version number; after a success it can offer to
// start an Edition from the same snapshot.
class MarkVersionSheet : public SheetFrame {
    Q_OBJECT
public:
    using OfferEdition = std::function<void(const CommitEntry&)>;

    MarkVersionSheet(AppContext& context, Project project, CommitEntry entry, OfferEdition onOfferEdition = {},
                     QWidget* parent = nullptr);

    QString versionName() const;
    // The tag the typed name becomes; empty when it has no letter or digit.
    QString tagPreview() const;
    bool showsSuggestion() const;
    bool isLoading() const { return m_isLoading; }
    bool isSuccess() const { return m_isSuccess; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool offersEdition() const;

    void useSuggestion();
    void markVersion();
    void offerEdition();

    // The note trimmed, else "Version: " and the trimmed name.
    static QString tagMessage(const QString& name, const QString& note);
    static const QString failurePrefix;

    // Delay between closing the sheet and handing the snapshot on.
    static constexpr int offerDelayMs = 250;

private:
    void refresh();
    void showSuccess();
    QWidget* buildForm();
    QWidget* buildSuccess();

    AppContext& m_context;
    Project m_project;
    CommitEntry m_entry;
    OfferEdition m_onOfferEdition;
    QString m_suggested;
    bool m_isLoading = false;
    bool m_isSuccess = false;
    std::optional<QString> m_errorMessage;

    QWidget* m_subtitle = nullptr;
    QStackedLayout* m_faces = nullptr;
    BranchSheet::LineField* m_name = nullptr;
    NoteField* m_note = nullptr;
    QWidget* m_preview = nullptr;
    TokenLabel* m_previewText = nullptr;
    BranchSheet::ChipButton* m_useSuggestion = nullptr;
    ErrorLine* m_error = nullptr;
    StyledButton* m_mark = nullptr;
    StyledButton* m_done = nullptr;
    TokenLabel* m_capsuleText = nullptr;
    TokenLabel* m_successNote = nullptr;
    QWidget* m_offer = nullptr;
    StyledButton* m_offerButton = nullptr;
};
