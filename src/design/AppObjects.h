#pragma once
#include "monitoring/ProjectCache.h"
#include "design/AppContext.h"
#include "projects/AppSettings.h"

#include <QObject>

// Owns one of each shared object (all but the hint state, which the interface adds) and the context that
// points at them: what the shell and the interface tests build.
class AppObjects : public QObject {
    Q_OBJECT
public:
    explicit AppObjects(QObject* parent = nullptr,
                        AppSettings::SecretsRead secrets = AppSettings::SecretsRead::atOnce);
    ~AppObjects() override;

    AppContext& context() { return m_context; }

private:
    ProjectCache m_projectCache;
    AppContext m_context;
};
