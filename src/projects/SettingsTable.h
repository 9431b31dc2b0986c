/*
 * Holds the settings as two X-macros: each takes the name of a row macro and invokes it once per
 * setting, so the same list can generate declarations, loading code and more. Nothing separates
 * the rows, so the row macro must supply its own semicolons or commas. Names such as AIProvider,
 * anyValue and atLeastOne are resolved only where a list is expanded, and must be in scope there.
 * Every row line but the last ends in a backslash, and a note between rows must use the block
 * form, because a line comment would swallow all the rows after it. Changing a key makes values
 * stored under the old one unreachable.
 */
#pragma once

// Every setting, one row each. AppSettings generates its members, accessors, change signals, loading, storing
// and defaults from these rows; the keys and the stored texts are those of existing settings files.
//
// VK_PLAIN_SETTINGS rows: PLAIN(Type, getter, setter, key in the user-defaults store, default, accepts). A stored
// value that cannot be read, or that `accepts` refuses, loads as the default.
// VK_SECRET_SETTINGS rows: SECRET(getter, setter, keyring account). A secret is a QString, empty by default.

#define VK_PLAIN_SETTINGS(PLAIN)                                                                                   \
    PLAIN(AIProvider, aiProvider, setAiProvider, "vimbokelve.ai.provider", AIProvider::claude, anyValue)            \
    PLAIN(CommitDescriptionMode, commitDescriptionMode, setCommitDescriptionMode, "vimbokelve.commitDescriptionMode", \
          CommitDescriptionMode::automatic, anyValue)                                                              \
    PLAIN(AppearanceMode, appearanceMode, setAppearanceMode, "vimbokelve.appearance.mode", AppearanceMode::system,  \
          anyValue)                                                                                                \
    PLAIN(NamingStyle, namingStyle, setNamingStyle, "vimbokelve.naming.style", NamingStyle::vimbo, anyValue)        \
    PLAIN(bool, hasSeenKelveTooltip, setHasSeenKelveTooltip, "vimbokelve.ux.hasSeenKelveTooltip", false, anyValue)  \
    PLAIN(bool, hasSeenNudge, setHasSeenNudge, "vimbokelve.ux.hasSeenNudge", false, anyValue)                       \
    PLAIN(bool, hasSeenFeedbackPrompt, setHasSeenFeedbackPrompt, "vimbokelve.ux.hasSeenFeedbackPrompt", false,      \
          anyValue)                                                                                                \
    PLAIN(bool, hasSeenOnboarding, setHasSeenOnboarding, "vimbokelve.ux.hasSeenOnboarding", false, anyValue)        \
    PLAIN(bool, hasSeenPublishHint, setHasSeenPublishHint, "vimbokelve.ux.hasSeenPublishHint", false, anyValue)     \
    PLAIN(qint64, totalKelveCount, setTotalKelveCount, "vimbokelve.graduation.totalKelveCount", qint64(0), anyValue) \
    PLAIN(bool, hasSeenGraduationNudge, setHasSeenGraduationNudge, "vimbokelve.graduation.hasSeenNudge", false,     \
          anyValue)                                                                                                \
    PLAIN(bool, hasSeenGitGraduationNudge, setHasSeenGitGraduationNudge, "vimbokelve.graduation.hasSeenGitNudge",   \
          false, anyValue)                                                                                         \
    PLAIN(bool, terminologyNudgesDisabled, setTerminologyNudgesDisabled, "vimbokelve.graduation.nudgesDisabled",    \
          false, anyValue)                                                                                         \
    PLAIN(bool, showKelveCelebration, setShowKelveCelebration, "vimbokelve.ux.showKelveCelebration", true, anyValue) \
    PLAIN(qint64, consecutiveGoodMessages, setConsecutiveGoodMessages, "vimbokelve.ux.consecutiveGoodMessages",     \
          qint64(0), anyValue)                                                                                     \
    PLAIN(bool, kelveRemindersEnabled, setKelveRemindersEnabled, "vimbokelve.reminders.enabled", false, anyValue)   \
    PLAIN(qint64, reminderIntervalHours, setReminderIntervalHours, "vimbokelve.reminders.intervalHours", qint64(4), \
          atLeastOne)                                                                                              \
    PLAIN(bool, notifyBackupFailed, setNotifyBackupFailed, "vimbokelve.notifications.backupFailed", true, anyValue) \
    PLAIN(bool, notifyBackupSucceeded, setNotifyBackupSucceeded, "vimbokelve.notifications.backupSucceeded", false, \
          anyValue)                                                                                                \
    PLAIN(bool, notifyLargeUnkelvedChanges, setNotifyLargeUnkelvedChanges,                                          \
          "vimbokelve.notifications.largeUnkelvedChanges", true, anyValue)                                         \
    PLAIN(QString, githubUsername, setGithubUsername, "vimbokelve.github.username", QString(), anyValue)             \
    PLAIN(bool, autoBackupEnabled, setAutoBackupEnabled, "vimbokelve.github.autoBackup", false, anyValue)           \
    PLAIN(QString, snapshotName, setSnapshotName, "vimbokelve.snapshot.name", QString(), anyValue)                  \
    PLAIN(bool, hasConfirmedSnapshotIdentity, setHasConfirmedSnapshotIdentity,                                      \
          "vimbokelve.snapshot.identityConfirmed", false, anyValue)                                                \
    PLAIN(QString, bitbucketEmail, setBitbucketEmail, "vimbokelve.bitbucket.email", QString(), anyValue)            \
    PLAIN(QString, bitbucketUsername, setBitbucketUsername, "vimbokelve.bitbucket.username", QString(), anyValue)   \
    PLAIN(QString, bitbucketDisplayName, setBitbucketDisplayName, "vimbokelve.bitbucket.displayName", QString(),    \
          anyValue)                                                                                                \
    PLAIN(QString, bitbucketAccountId, setBitbucketAccountId, "vimbokelve.bitbucket.accountId", QString(), anyValue) \
    PLAIN(QString, bitbucketWorkspace, setBitbucketWorkspace, "vimbokelve.bitbucket.workspace", QString(), anyValue) \
    /* Bitbucket accepted the stored details when they were connected (details stored before count as so). */      \
    PLAIN(bool, bitbucketVerified, setBitbucketVerified, "vimbokelve.bitbucket.verified", true, anyValue)           \
    PLAIN(QString, ftpHost, setFtpHost, "vimbokelve.ftp.host", QString(), anyValue)                                 \
    PLAIN(QString, ftpPort, setFtpPort, "vimbokelve.ftp.port", QString(), anyValue)                                 \
    PLAIN(FTPProtocol, ftpProtocol, setFtpProtocol, "vimbokelve.ftp.protocol", FTPProtocol::ftp, anyValue)          \
    PLAIN(bool, autoPublishEnabled, setAutoPublishEnabled, "vimbokelve.ftp.autoPublish", false, anyValue)

// Rows here have three arguments, with no type, default or accepts, so they need a row macro of
// their own. The last argument names a keyring account, not a dotted user-defaults key, and
// renaming it would leave the stored secret behind under the old name. Getter and setter names
// must differ from those in the plain list too, since AppSettings takes members from both. One
// service can span the two lists: ftpHost, ftpPort and ftpProtocol are plain, while ftpUsername
// and ftpPassword are secrets. There is a single apiKey row, whichever aiProvider is chosen.
#define VK_SECRET_SETTINGS(SECRET)                                                                                 \
    SECRET(apiKey, setApiKey, "ai-api-key")                                                                        \
    SECRET(githubToken, setGithubToken, "github-pat")                                                              \
    SECRET(bitbucketToken, setBitbucketToken, "bitbucket-token")                                                   \
    SECRET(ftpUsername, setFtpUsername, "ftp-username")                                                            \
    SECRET(ftpPassword, setFtpPassword, "ftp-password")
