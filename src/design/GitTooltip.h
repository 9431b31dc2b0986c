#pragma once
#include "design/HintState.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class AppSettings;

// Marks a control with its git command: at the both and git naming levels, the pointer entering the control
// writes the command and description into the HintState and leaving clears them. At the friendly level a
// button without a tooltip of its own shows the command as its tooltip instead. Owned by the control; the
// command stays readable as the control's "gitTerm" property.
class GitTooltip : public QObject {
    Q_OBJECT
public:
    static GitTooltip* attach(QWidget* control, const QString& gitTerm, const QString& description,
                              HintState* hints, AppSettings* settings);
    ~GitTooltip() override;

    QString gitTerm() const { return m_gitTerm; }
    QString description() const { return m_description; }
    // The control now stands for another command (a button handed from row to row).
    void setTexts(const QString& gitTerm, const QString& description);
    // The tooltip resting the pointer on `control` shows now: its own, else at the friendly level the git command
    // of a marked button (unless a term in it reveals the git word itself); empty for none.
    static QString hoverText(const QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GitTooltip(QWidget* control, const QString& gitTerm, const QString& description, HintState* hints,
               AppSettings* settings);
    void clear();

    QString m_gitTerm;
    QString m_description;
    QPointer<HintState> m_hints;
    QPointer<AppSettings> m_settings;
    bool m_wrote = false;
};
