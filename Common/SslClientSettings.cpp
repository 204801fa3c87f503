#include "Common/SslClientSettings.h"

void CSslClientSettings::SetAcceptedCertificatesFile(const std::string& path)
{
    CScopedLock lock(m_lock);
    m_acceptedFile = path;
}

std::string CSslClientSettings::GetAcceptedCertificatesFile() const
{
    CScopedLock lock(m_lock);
    return m_acceptedFile;
}

void CSslClientSettings::SetClientIdentity(const SslClientIdentity& identity)
{
    CScopedLock lock(m_lock);
    m_identity = identity;
}

SslClientIdentity CSslClientSettings::GetClientIdentity() const
{
    CScopedLock lock(m_lock);
    return m_identity;
}

void CSslClientSettings::RememberAcceptedOnce(const std::string& site, const std::string& der)
{
    CScopedLock lock(m_lock);
    m_acceptedOnce.emplace(site, der);
}

bool CSslClientSettings::WasAcceptedOnce(const std::string& site, const std::string& der) const
{
    CScopedLock lock(m_lock);
    return !der.empty() && m_acceptedOnce.count({site, der}) != 0;
}

void CSslClientSettings::Reset()
{
    CScopedLock lock(m_lock);
    m_acceptedOnce.clear();
    m_acceptedFile.clear();
    m_identity = SslClientIdentity();
}

CSslClientSettings& GetSslClientSettings()
{
    static CSslClientSettings settings;
    return settings;
}
