/*
 * Builds the settings pane for the AI provider, its API key and the way descriptions get written.
 * The settings object holds the truth: the controls write the person's choices into it, and its
 * change signals lead to refresh(), which sets every text, selection and visibility from it again.
 * The constructor creates all widgets first, many with empty texts, then connects the signals and
 * calls refresh() once to fill them. Saving the key reports its outcome through a signal of its
 * own, which also ends in refresh().
 */
#include "screens/settings/AIAssistantPane.h"

#include "design/StyledButton.h"
#include "design/SheetParts.h"
#include "design/Typography.h"
#include "projects/AppSettings.h"
#include "screens/settings/SettingsControls.h"
#include "design/PlainButton.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Names the key among the secrets the settings write. It has to be the account AppSettings
// reports, or a failed save of the key would go unnoticed here.
const QString kKeyAccount = QStringLiteral("ai-api-key");

QString providerLabel(AIProvider provider)
{
    // Without a default case, compilers can warn when a new provider has no label. A value outside
    // the enum ends in the empty text below.
    switch (provider) {
    case AIProvider::claude: return QStringLiteral("Claude (Anthropic)");
    case AIProvider::chatgpt: return QStringLiteral("ChatGPT (OpenAI)");
    case AIProvider::gemini: return QStringLiteral("Gemini (Google)");
    }
    return {};
}

QString modeLabel(CommitDescriptionMode mode)
{
    return mode == CommitDescriptionMode::automatic ? QStringLiteral("✨ Auto-generate")
                                                     : QStringLiteral("✍️ Write my own");
}

QString modeExplanation(CommitDescriptionMode mode)
{
    return mode == CommitDescriptionMode::automatic
               ? QStringLiteral("AI writes a description when you open the kelve sheet.")
               : QStringLiteral("You write the description, with a button to ask AI for help anytime.");
}

}

// Takes the provider as the int that refresh() makes from the enum. A number that matches no
// provider gives an empty note.
QString AIAssistantPane::providerNote(int provider)
{
    switch (AIProvider(provider)) {
    case AIProvider::claude:
        return QStringLiteral("Anthropic requires purchasing API credits (no free tier). Once set up, the limits are "
                              "generous and more than enough for everyday use.");
    case AIProvider::chatgpt:
        return QStringLiteral("OpenAI requires purchasing API credits. Free trial credits (if available) have low "
                              "limits of about 3 requests per minute. Paid tiers are generous for this kind of use.");
    case AIProvider::gemini:
        return QStringLiteral("Gemini has a free tier with about 5 requests per minute and 20 per day. Your kelves "
                              "still work if the limit is hit, you just won't get AI descriptions until it resets.");
    }
    return {};
}

AIAssistantPane::AIAssistantPane(AppSettings* settings, QWidget* parent) : QWidget(parent), m_settings(settings)
{
    auto* column = plainColumn(this);

    QList<SettingsMenu::Item> providers;
    for (AIProvider provider : allCases<AIProvider>())
        providers.append({providerLabel(provider), int(provider)});
    // Each item carries its provider as an int, which comes back in `chosen` and is what refresh()
    // passes to setCurrent(); the three have to agree for the right item to be selected. The mode
    // menu below works the same way.
    m_provider = new SettingsMenu(200, providers);
    m_provider->setObjectName(QStringLiteral("aiProviderMenu"));
    connect(m_provider, &SettingsMenu::chosen, this,
            [this](const QVariant& value) { m_settings->setAiProvider(AIProvider(value.toInt())); });
    column->addWidget(new SettingsRow(QStringLiteral("AI Provider"),
                                      QStringLiteral("Choose which AI generates descriptions of your changes"), true,
                                      m_provider));

    m_note = new TokenLabel(QString(), Palette::textTertiary, Typography::caption);
    m_note->setObjectName(QStringLiteral("aiProviderNote"));
    m_keyLink = accentLink(QString(), Typography::caption);
    m_keyLink->setObjectName(QStringLiteral("aiKeyPageLink"));
    // The provider is looked up at the click, so this one connection serves whichever provider is
    // chosen by then.
    connect(m_keyLink, &QAbstractButton::clicked, this,
            [this] { openWebPage(apiKeyURL(m_settings->aiProvider())); });
    column->addWidget(settingsNote(m_note, m_keyLink));

    // Adds its rows to the same column, so the place of this call puts them between the provider's
    // note and the description mode. It has to come before refresh(), which uses the widgets made
    // there.
    buildKeyRows(column);

    QList<SettingsMenu::Item> modes;
    for (CommitDescriptionMode mode : allCases<CommitDescriptionMode>())
        modes.append({modeLabel(mode), int(mode)});
    m_mode = new SettingsMenu(200, modes);
    m_mode->setObjectName(QStringLiteral("descriptionModeMenu"));
    connect(m_mode, &SettingsMenu::chosen, this, [this](const QVariant& value) {
        m_settings->setCommitDescriptionMode(CommitDescriptionMode(value.toInt()));
    });
    m_modeRow = new SettingsRow(QStringLiteral("Commit descriptions"),
                                QStringLiteral("How your kelve description gets written"), false, m_mode);
    m_modeRow->setObjectName(QStringLiteral("descriptionModeRow"));
    column->addWidget(m_modeRow);
    m_modeText = new TokenLabel(QString(), Palette::textTertiary, Typography::caption);
    m_modeText->setObjectName(QStringLiteral("descriptionModeNote"));
    m_modeNote = settingsNote(m_modeText);
    column->addWidget(m_modeNote);

    // One loop can connect all four because the signals share one type; a signal with other
    // parameters would need a connect of its own.
    for (auto signal : {&AppSettings::aiProviderChanged, &AppSettings::apiKeyChanged,
                        &AppSettings::apiKeyProviderChanged, &AppSettings::commitDescriptionModeChanged})
        connect(settings, signal, this, &AIAssistantPane::refresh);
    // Gives the widgets their first texts and visibility; until here the notes, the link and the
    // confirm button are blank.
    refresh();
}

// The key field, the question for a key typed for another provider, and the keyring failure.
void AIAssistantPane::buildKeyRows(QVBoxLayout* column)
{
    auto* box = new BoxedField(200, QStringLiteral("Paste your API key"));
    m_placeholder = box->placeholder();
    m_placeholder->setObjectName(QStringLiteral("aiKeyPlaceholder"));
    m_key = box->field();
    m_key->setObjectName(QStringLiteral("aiKeyField"));
    m_key->setAccessibleName(QStringLiteral("API Key"));
    m_key->setText(m_settings->apiKey());
    // textEdited fires for the person's edits but not for setText(). The text refresh() writes
    // into the field therefore doesn't come back through keyEdited(), which would confirm a
    // waiting key nobody had confirmed.
    connect(m_key, &QLineEdit::textEdited, this, &AIAssistantPane::keyEdited);

    // The field and its check mark share one widget, so the settings row can take them as a single
    // control.
    auto* keyControl = new QWidget();
    auto* keyRow = new QHBoxLayout(keyControl);
    keyRow->setContentsMargins(0, 0, 0, 0);
    keyRow->setSpacing(8);
    keyRow->addWidget(box);
    m_keyCheck = new SymbolView(QStringLiteral("checkmark.circle.fill"), 14, Palette::success);
    m_keyCheck->setObjectName(QStringLiteral("aiKeyCheck"));
    keyRow->addWidget(m_keyCheck);
    column->addWidget(new SettingsRow(QStringLiteral("API Key"), QStringLiteral("Paste your API key to enable AI features"),
                                      false, keyControl));

    // A key typed for another provider waits until the person confirms it.
    m_confirmText = new TokenLabel(QString(), Palette::warningText, Typography::caption);
    m_confirmText->setObjectName(QStringLiteral("aiKeyConfirmText"));
    m_useKey = new StyledButton(ButtonStyle::smallSecondary, QString());
    m_useKey->setObjectName(QStringLiteral("aiKeyConfirmButton"));
    // Only tells the settings. The question disappears when refresh() next runs and finds that no
    // confirmation is needed.
    connect(m_useKey, &QAbstractButton::clicked, this, [this] { m_settings->confirmApiKeyForProvider(); });
    m_confirm = settingsNote(m_confirmText, m_useKey);
    m_confirm->setObjectName(QStringLiteral("aiKeyConfirm"));
    column->addWidget(m_confirm);

    m_keyStoreError = new ErrorLine();
    // The wording is fixed, so refresh() only shows or hides this line.
    m_keyStoreError->setText(QStringLiteral("Your key couldn’t be saved in the keyring, so it will be forgotten when "
                                            "VimboKelve quits."));
    m_keyStoreError->setObjectName(QStringLiteral("aiKeyStoreError"));
    m_keyStoreError->setContentsMargins(8, 0, 8, 8);
    column->addWidget(m_keyStoreError);
    // The outcome of saving arrives apart from the key's change, so the four signals connected in
    // the constructor don't cover it. Results for other accounts are ignored.
    connect(m_settings, &AppSettings::secretWriteFinished, this, [this](const QString& account) {
        if (account == kKeyAccount)
            refresh();
    });
}

// Runs at each edit, so the settings follow the field keystroke by keystroke, with the text passed
// on as typed, an emptied field included.
void AIAssistantPane::keyEdited(const QString& text)
{
    // A key typed now is the chosen provider's.
    m_settings->confirmApiKeyForProvider();
    m_settings->setApiKey(text);
}

// Reads everything from the settings and keeps no state of its own, so it can run after any change
// and as often as needed, once all the widgets exist.
void AIAssistantPane::refresh()
{
    const AIProvider provider = m_settings->aiProvider();
    m_provider->setCurrent(int(provider));
    m_note->setText(providerNote(int(provider)));
    m_keyLink->setText(QStringLiteral("Get your ") + providerLabel(provider) + QStringLiteral(" API key"));
    m_keyLink->updateGeometry();
    // setText() moves the cursor to the end and drops the undo history. While someone types, the
    // field already equals the stored key and is left alone; only a key changed elsewhere is
    // written into it.
    if (m_key->text() != m_settings->apiKey())
        m_key->setText(m_settings->apiKey());
    // Goes by the raw text, so even a single space hides the placeholder, which would otherwise be
    // drawn along with it.
    m_placeholder->setVisible(m_settings->apiKey().isEmpty());
    const bool hasKey = m_settings->hasAPIKey();
    m_keyCheck->setVisible(hasKey);

    const bool waiting = m_settings->apiKeyNeedsConfirmation();
    m_confirm->setVisible(waiting);
    if (waiting) {
        // With a key entered for Claude and Gemini now chosen, the text names Claude as the owner
        // and Gemini as the one it is held back from. If no owner is recorded, the chosen
        // provider's name stands in.
        const AIProvider owner = m_settings->apiKeyProvider().value_or(provider);
        m_confirmText->setText(QStringLiteral("This key was entered for ") + providerLabel(owner) +
                               QStringLiteral(". It won’t be sent to ") + providerLabel(provider) +
                               QStringLiteral(" until you confirm it or paste a new one."));
        m_useKey->setText(QStringLiteral("Use this key with ") + providerLabel(provider));
        // The button's text varies in length with the provider's name, so the layout is told to
        // ask for its size again.
        m_useKey->updateGeometry();
    }

    // A key the keyring refused lives only in memory; say so while there is one.
    m_keyStoreError->setVisible(m_settings->secretWriteFailed(kKeyAccount) &&
                                !m_settings->apiKey().trimmed().isEmpty());

    const CommitDescriptionMode mode = m_settings->commitDescriptionMode();
    m_mode->setCurrent(int(mode));
    m_modeText->setText(modeExplanation(mode));
    // How descriptions get written matters only once there is a key, so the row and its note hide
    // together. Their contents are set above even while hidden, and are right as soon as a key
    // appears.
    m_modeRow->setVisible(hasKey);
    m_modeNote->setVisible(hasKey);
}
