#pragma once
#include <QObject>
#include <optional>

// The git command and description of the control under the pointer; one per main window.
class HintState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<QString> gitTerm() const { return m_gitTerm; }
    void setGitTerm(const std::optional<QString>& value);
    std::optional<QString> description() const { return m_description; }
    void setDescription(const std::optional<QString>& value);

Q_SIGNALS:
    void gitTermChanged();
    void descriptionChanged();

private:
    std::optional<QString> m_gitTerm;
    std::optional<QString> m_description;
};
