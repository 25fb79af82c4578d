// The resource model (implementation).
#include "Tessam/Resources/Resource.h"

IResource::IResource(const char* name, const char* secondName) {
    m_name = name;
    // A null secondName leaves m_secondName empty.
    if (secondName)
        m_secondName = secondName;
}

IResource::~IResource() {}

const char* IResource::GetName() const {
    return m_name.c_str();
}

const char* IResource::GetSecondName() const {
    return m_secondName.c_str();
}

// Progress reports are discarded.
void DefaultCallback::Progress(i32 percent, const char* text) {
    (void)percent;
    (void)text;
}

// Each text is followed by a line feed, while m_errorCount counts calls, not lines.
void DefaultCallback::Error(const char* text) {
    m_errors.Append(text);
    m_errors.AppendChar('\n');
    ++m_errorCount;
}

void DefaultCallback::Failed(const char* name) {
    m_failed.Append(name);
    m_failed.AppendChar('\n');
    ++m_failedCount;
}
