// CCookieStore: the tree of cookies (adding, looking up, removing,
// enumerating), its stamps, loading and saving the cookie file, and reading
// Set-Cookie values.

#include "foundation/stores/CookieStore.h"

#include "foundation/desktop/ShellHooks.h"
#include "foundation/files/BufferedFile.h"
#include "foundation/links/PublicSuffix.h"
#include "foundation/stores/CookieFile.h"
#include "foundation/stores/DataFolderFile.h"
#include "foundation/text/DateText.h"
#include "foundation/text/Escaping.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/FileUpdateLock.h"
#include "platform/core/Text.h"
#include "platform/core/TickCount.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace
{
// A control byte (any below 0x20 but the tab, and DEL): browsers ignore a
// cookie holding one (RFC 6265bis), and CR, LF and NUL would end a request
// header line or a line of the file, or cut a C string short.
bool HoldsControlByte(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7f;
    });
}

// Calls visit for node and every node below it, a node before its children.
// The walk keeps its own stack, so a deep path costs no call depth.
template <typename Visit> void WalkSubtree(CCookieNode* node, Visit visit)
{
    std::vector<CCookieNode*> stack{node};
    while (!stack.empty())
    {
        CCookieNode* current = stack.back();
        stack.pop_back();
        if (!visit(*current))
            return;
        if (const CRefStringMap::ChildMap* children = current->GetChildren())
        {
            for (auto child = children->rbegin(); child != children->rend(); ++child)
                stack.push_back(static_cast<CCookieNode*>(child->second));
        }
    }
}

// The key component below a domain and path that holds the cookie of one
// name (the text before the first '=', empty when there is none), so that
// cookies of different names on one domain and path live side by side. It
// begins with a line feed, which no path component can hold, and escapes the
// separators a name might hold, so no two names share a component.
std::string CookieNameComponent(std::string_view cookie)
{
    return "/\n" + EscapeCharSet(CookieName(cookie), "%/\\", '%');
}

// Max-Age caps here: far beyond any use, and inside the dates a COleDateTime
// and the file can carry.
constexpr int64_t kLatestMaxAge = int64_t{100} * 365 * 24 * 3600;

// A Max-Age value: an optional '-' and then only digits, as the cookie rules
// demand; anything else is not a Max-Age at all. Digits past what 64 bits
// hold read as a very long time.
std::optional<int64_t> ParseMaxAge(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && text.front() == '-')
    {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value > kLatestMaxAge ? value : value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// The tree key of the cookie a node holds.
std::string NodeKey(const CCookieNode& node)
{
    return MakeCookieKey(node.m_domain, node.m_path) + CookieNameComponent(node.m_cookie);
}

// The first two components of a key: the node of a domain's last two labels.
std::string TopTwoComponents(const std::string& key)
{
    const size_t first = key.find('/');
    const size_t second = first == std::string::npos ? first : key.find('/', first + 1);
    return key.substr(0, second);
}

bool IsScanSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Reads text the way sscanf reads it for the few conversions the expiry
// forms use, without sscanf's undefined results on numbers that overflow.
class CFormScanner
{
public:
    explicit CFormScanner(std::string_view text) : m_text(text) {}

    // A blank in the format: any run of white space, also none.
    void Space()
    {
        while (m_pos < m_text.size() && IsScanSpace(m_text[m_pos]))
            ++m_pos;
    }

    // "%*s": one word of non-white characters, skipped.
    bool SkipWord()
    {
        Space();
        const size_t start = m_pos;
        while (m_pos < m_text.size() && !IsScanSpace(m_text[m_pos]))
            ++m_pos;
        return m_pos > start;
    }

    // "%3s": one to three non-white characters.
    bool Word3(std::string& word)
    {
        Space();
        const size_t start = m_pos;
        while (m_pos < m_text.size() && m_pos - start < 3 && !IsScanSpace(m_text[m_pos]))
            ++m_pos;
        word.assign(m_text.substr(start, m_pos - start));
        return m_pos > start;
    }

    // "%d", refusing more than nine digits rather than overflowing.
    bool Number(int& value)
    {
        Space();
        bool negative = false;
        if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
            negative = m_text[m_pos++] == '-';
        const size_t start = m_pos;
        int result = 0;
        while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos])))
        {
            if (m_pos - start >= 9)
                return false;
            result = result * 10 + (m_text[m_pos++] - '0');
        }
        if (m_pos == start)
            return false;
        value = negative ? -result : result;
        return true;
    }

    // A literal character of the format.
    bool Char(char c)
    {
        if (m_pos >= m_text.size() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

struct ExpiryFields
{
    int day = 0;
    std::string month;
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// One of the four forms: with or without a leading word (the weekday), and
// with '-' or white space between day, month and year. True when all six
// fields were filled.
bool ScanExpiryForm(std::string_view text, bool weekday, bool hyphens, ExpiryFields& fields)
{
    CFormScanner scanner(text);
    const auto dateSeparator = [&]() -> bool
    {
        if (hyphens)
            return scanner.Char('-');
        scanner.Space();
        return true;
    };
    if (weekday)
    {
        if (!scanner.SkipWord())
            return false;
        scanner.Space();
    }
    return scanner.Number(fields.day) && dateSeparator() && scanner.Word3(fields.month) && dateSeparator() &&
           scanner.Number(fields.year) && scanner.Number(fields.hour) && scanner.Char(':') &&
           scanner.Number(fields.minute) && scanner.Char(':') && scanner.Number(fields.second);
}

// A host written as an IP address (v4, or v6 with its colons), which only
// ever matches itself.
bool IsAddressLiteral(std::string_view host)
{
    if (host.find(':') != std::string_view::npos)
        return true;
    return std::all_of(host.begin(), host.end(),
                       [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); });
}

// The part of text from pos up to the first of stops (or the end), trimmed
// of white space; pos moves to that stop.
std::string TakeUntil(std::string_view text, size_t& pos, std::string_view stops)
{
    const size_t end = std::min(text.find_first_of(stops, pos), text.size());
    std::string part = Trim(text.substr(pos, end - pos));
    pos = end;
    return part;
}
} // namespace

std::string CookieName(std::string_view cookie)
{
    const size_t equals = cookie.find('=');
    return equals == std::string_view::npos ? std::string() : Trim(cookie.substr(0, equals));
}

CCookieStore::CCookieStore() = default;

CCookieStore::~CCookieStore() = default;

bool CCookieStore::AddCookie(std::string_view domain, std::string_view path, bool secure,
                             std::string_view cookie, std::string_view expires, const COleDateTime& added)
{
    const std::string text = Trim(cookie);
    if (text.empty() || text.size() > kMaxCookieLength)
        return false;
    if (HoldsControlByte(text) || HoldsControlByte(domain) || HoldsControlByte(path))
        return false;
    std::string key = MakeCookieKey(domain, path);
    if (key.empty())
        return false;
    key += CookieNameComponent(text);
    COleDateTime expiry;
    expiry.m_status = COleDateTime::invalid;
    if (!expires.empty() && !ParseCookieExpires(expires, expiry))
        return false;

    CScopedLock lock(m_lock);
    StoreLocked(key, {std::string(domain), std::string(path), text, secure, expiry, added, 0});
    m_journal.Record(key, added.IsValid() ? added : GetNowLocal());
    EnforceLimitsLocked(domain);
    RenewStamp();
    return true;
}

void CCookieStore::StoreLocked(const std::string& key, const CookieRecord& entry)
{
    if (!m_root)
        m_root = CRefPtr<CCookieNode>::Adopt(new CCookieNode());
    auto* node = static_cast<CCookieNode*>(m_root->FindOrCreate(key));
    if (!node->HasCookie())
        ++m_count;
    node->m_secure = entry.m_secure;
    node->m_path = entry.m_path;
    node->m_domain = entry.m_domain;
    node->m_expiry = entry.m_expiry;
    node->m_cookie = entry.m_cookie;
    node->m_added = entry.m_added;
    node->m_lastUse = entry.m_lastUse ? entry.m_lastUse : ++m_useCount;
}

bool CCookieStore::GetCookieHeader(std::string_view host, std::string_view path, bool secure,
                                   std::string& out)
{
    const std::string key = MakeCookieKey(host, "/");
    if (key.empty())
        return false;

    CScopedLock lock(m_lock);
    CCookieNode* top = FindNode(TopTwoComponents(key));
    if (!top)
        return false;
    const COleDateTime now = GetNowUtc();
    bool appended = false;
    WalkSubtree(top,
                [&](CCookieNode& node)
                {
                    if (!node.HasCookie() || host.empty() || path.empty() || (node.m_secure && !secure))
                        return true;
                    if (node.m_expiry.IsValid() && !(now < node.m_expiry))
                    {
                        DropLocked(node);
                        return true;
                    }
                    if (CookieDomainMatches(host, node.m_domain) && StartsWithNoCase(path, node.m_path))
                    {
                        if (!out.empty())
                            out += "; ";
                        out += node.m_cookie;
                        node.m_lastUse = ++m_useCount;
                        appended = true;
                    }
                    return true;
                });
    return appended;
}

bool CCookieStore::Remove(std::string_view domain, std::string_view path)
{
    return DropFirst(domain, path, nullptr);
}

bool CCookieStore::RemoveCookie(std::string_view domain, std::string_view path, std::string_view name)
{
    return DropFirst(domain, path, &name);
}

bool CCookieStore::DropFirst(std::string_view domain, std::string_view path, const std::string_view* name)
{
    const std::string key = MakeCookieKey(domain, "/");
    CScopedLock lock(m_lock);
    CCookieNode* top = key.empty() ? nullptr : FindNode(key);
    if (!top)
        return false;
    bool dropped = false;
    WalkSubtree(top,
                [&](CCookieNode& node)
                {
                    if (node.HasCookie() && EqualsNoCase(node.m_domain, domain) &&
                        EqualsNoCase(node.m_path, path) && (!name || CookieName(node.m_cookie) == *name))
                    {
                        m_journal.Record(NodeKey(node), GetNowLocal());
                        DropLocked(node);
                        dropped = true;
                        return false;
                    }
                    return true;
                });
    if (dropped)
        RenewStamp();
    return dropped;
}

void CCookieStore::Clear()
{
    CScopedLock lock(m_lock);
    const COleDateTime now = GetNowLocal();
    for (const auto& [key, entry] : CollectLiveLocked(GetNowUtc()))
        m_journal.Record(key, now);
    m_root.Reset();
    m_count = 0;
    RenewStamp();
}

void CCookieStore::Enumerate(CCookieStore& visitor)
{
    CScopedLock lock(m_lock);
    if (!m_root)
        return;
    // Held so that a visitor which clears this store cannot free the nodes
    // under the walk.
    const CRefPtr<CCookieNode> root = m_root;
    const COleDateTime now = GetNowUtc();
    WalkSubtree(root.Get(),
                [&](CCookieNode& node)
                {
                    if (!node.HasCookie())
                        return true;
                    std::string expires;
                    if (node.m_expiry.IsValid())
                    {
                        if (!(now < node.m_expiry))
                        {
                            DropLocked(node);
                            return true;
                        }
                        expires = node.m_expiry.Format("%m/%d/%Y %H:%M:%S") + " GMT";
                    }
                    // Copies: the visitor may be this store and replace them.
                    const std::string domain = node.m_domain;
                    const std::string path = node.m_path;
                    const std::string cookie = node.m_cookie;
                    visitor.AddCookie(domain, path, node.m_secure, cookie, expires, node.m_added);
                    return true;
                });
}

uint32_t CCookieStore::GetStamp()
{
    CScopedLock lock(m_lock);
    return m_changeStamp;
}

bool CCookieStore::IsModified()
{
    CScopedLock lock(m_lock);
    return !m_journal.IsEmpty();
}

time_t CCookieStore::GetClockTime() const
{
    return std::time(nullptr);
}

void CCookieStore::RenewStamp()
{
    m_changeStamp = NextChangeStamp(m_changeStamp);
}

COleDateTime CCookieStore::GetNowUtc() const
{
    return COleDateTime::FromTimeT(GetClockTime(), false);
}

COleDateTime CCookieStore::GetNowLocal() const
{
    return COleDateTime::FromTimeT(GetClockTime(), true);
}

std::map<std::string, CCookieStore::CookieRecord> CCookieStore::CollectLiveLocked(const COleDateTime& now)
{
    std::map<std::string, CookieRecord> entries;
    if (!m_root)
        return entries;
    WalkSubtree(m_root.Get(),
                [&](CCookieNode& node)
                {
                    if (!node.HasCookie())
                        return true;
                    if (node.m_expiry.IsValid() && !(now < node.m_expiry))
                    {
                        DropLocked(node);
                        return true;
                    }
                    entries[NodeKey(node)] = {node.m_domain, node.m_path,  node.m_cookie, node.m_secure,
                                              node.m_expiry, node.m_added, node.m_lastUse};
                    return true;
                });
    return entries;
}

void CCookieStore::MergeLocked(CCookieStore& file)
{
    std::map<std::string, CookieRecord> fileEntries;
    {
        CScopedLock fileLock(file.m_lock);
        fileEntries = file.CollectLiveLocked(GetNowUtc()); // by this store's clock
    }
    const std::map<std::string, CookieRecord> own = CollectLiveLocked(GetNowUtc());
    std::map<std::string, CookieRecord> merged =
        MergeWithFile(own, fileEntries, m_journal, [](const CookieRecord& entry) { return entry.m_added; });
    // Session cookies are never in the file; they stay until a newer
    // cookie of their key comes from it.
    for (const auto& [key, entry] : own)
    {
        if (!entry.m_expiry.IsValid() && !merged.count(key))
            merged.emplace(key, entry);
    }
    m_root.Reset();
    m_count = 0;
    for (const auto& [key, entry] : merged)
    {
        const auto mine = own.find(key);
        CookieRecord kept = entry;
        // Uses of the other copy are not counted here.
        kept.m_lastUse = mine != own.end() ? mine->second.m_lastUse : 0;
        StoreLocked(key, kept);
    }
    EnforceLimitsLocked("");
    RenewStamp();
}

void CCookieStore::EnforceLimitsLocked(std::string_view domain)
{
    if (!m_root)
        return;
    const COleDateTime now = GetNowLocal();
    // Drops the `excess` least used of nodes, each journaled as removed.
    const auto dropLeastUsed = [&](std::vector<CCookieNode*>& nodes, size_t excess)
    {
        std::nth_element(nodes.begin(), nodes.begin() + static_cast<ptrdiff_t>(excess - 1), nodes.end(),
                         [](const CCookieNode* a, const CCookieNode* b)
                         { return a->m_lastUse < b->m_lastUse; });
        for (size_t i = 0; i < excess; ++i)
        {
            m_journal.Record(NodeKey(*nodes[i]), now);
            DropLocked(*nodes[i]);
        }
    };
    const auto collect = [](CCookieNode* top, const std::string& site)
    {
        std::vector<CCookieNode*> nodes;
        WalkSubtree(top,
                    [&](CCookieNode& node)
                    {
                        if (node.HasCookie() &&
                            (site.empty() || EqualsNoCase(Trim(node.m_domain, "."), site)))
                            nodes.push_back(&node);
                        return true;
                    });
        return nodes;
    };

    // A domain's cookies all sit below the node of its own labels.
    const std::string site = MakeLower(Trim(domain, "."));
    const std::string key = TrimRight(MakeCookieKey(site, "/"), "/");
    if (CCookieNode* top = key.empty() ? nullptr : FindNode(key))
    {
        std::vector<CCookieNode*> ofDomain = collect(top, site);
        if (ofDomain.size() > kMaxCookiesPerDomain)
            dropLeastUsed(ofDomain, ofDomain.size() - kMaxCookiesPerDomain);
    }
    if (m_count > kMaxCookiesInAll)
    {
        std::vector<CCookieNode*> all = collect(m_root.Get(), std::string());
        if (all.size() > kMaxCookiesInAll)
            dropLeastUsed(all, all.size() - kMaxCookiesInAll);
        m_count = std::min(all.size(), kMaxCookiesInAll); // the true count again
    }
}

void CCookieStore::DropLocked(CCookieNode& node)
{
    if (!node.HasCookie())
        return;
    node.DropCookie();
    // A node of a tree that Clear let go (an enumeration still walks it)
    // was no longer counted.
    if (m_count > 0)
        --m_count;
}

CCookieNode* CCookieStore::FindNode(const std::string& key) const
{
    return m_root ? static_cast<CCookieNode*>(m_root->Find(key)) : nullptr;
}

CCookieStore& GetCookieStore()
{
    static CCookieStore store;
    return store;
}

std::string GetCookieFilePath()
{
    return GetDataFolderFilePath(kCookieFileName);
}

bool LoadCookieStore()
{
    const std::string path = GetCookieFilePath();
    return !path.empty() && GetCookieStore().Load(path);
}

bool SaveCookieStore()
{
    CCookieStore& store = GetCookieStore();
    return SaveAndAnnounce(
        kCookieFileName, kBroadcastCookiesSaved,
        [&store](const std::string& path) { return store.Save(path); },
        [&store] { return static_cast<int64_t>(store.GetStamp()); });
}

bool CCookieStore::Load(const std::string& path)
{
    CCookieStore file;
    if (!file.ReadFile(path))
        return false;
    CScopedLock lock(m_lock);
    MergeLocked(file);
    return true;
}

bool CCookieStore::ReadFile(const std::string& path)
{
    CBufferedFile file;
    if (!file.Open(path, CBufferedFile::modeRead))
        return false;
    CCookieFile reader(file);
    reader.Enumerate(*this);
    file.Close();
    return true;
}

bool CCookieStore::Save(const std::string& path)
{
    CScopedLock lock(m_lock);
    if (m_journal.IsEmpty())
        return true; // nothing of this copy's to write over the others'
    const CFileUpdateLock fileLock(GetStoreLockPath(path));
    CCookieStore onDisk;
    if (onDisk.ReadFile(path))
        MergeLocked(onDisk);
    CAtomicFile file;
    if (!file.Open(path, 0600))
        return false;
    CCookieFile writer(file);
    Enumerate(writer);
    if (writer.HasWriteFailed() || !file.Commit())
        return false;
    m_journal.Clear();
    return true;
}

std::string MakeCookieKey(std::string_view domain, std::string_view path)
{
    const std::string host = MakeLower(Trim(Trim(domain), "."));
    const std::vector<std::string> labels = Split(host, '.', false);
    if (labels.size() < 2)
        return std::string();
    std::string key;
    for (auto label = labels.rbegin(); label != labels.rend(); ++label)
    {
        key += *label;
        key += '/';
    }
    key += TrimLeft(path, "/");
    return key;
}

bool CookieDomainMatches(std::string_view host, std::string_view domain)
{
    while (!domain.empty() && domain.front() == '.')
        domain.remove_prefix(1);
    if (domain.empty() || host.size() < domain.size())
        return false;
    if (host.size() == domain.size())
        return EqualsNoCase(host, domain);
    if (IsAddressLiteral(host))
        return false;
    const size_t boundary = host.size() - domain.size() - 1;
    return host[boundary] == '.' && EqualsNoCase(host.substr(boundary + 1), domain);
}

bool ParseCookieExpires(std::string_view text, COleDateTime& expiry)
{
    static constexpr struct
    {
        bool weekday;
        bool hyphens;
    } kForms[] = {{true, true}, {false, true}, {true, false}, {false, false}};

    for (const auto& form : kForms)
    {
        ExpiryFields fields;
        if (!ScanExpiryForm(text, form.weekday, form.hyphens, fields))
            continue;
        int year = fields.year;
        // Two-digit years as cookies have always written them: 70 to 99 in
        // the 1900s, 0 to 69 in the 2000s.
        if (year >= 0 && year < 100)
            year += year < 70 ? 2000 : 1900;
        return expiry.SetDateTime(year, MonthFromName(fields.month), fields.day, fields.hour, fields.minute,
                                  fields.second);
    }
    if (ParseCookieDate(text, expiry))
        return true;
    return expiry.ParseDateTime(TrimRight(text, "GMT"));
}

bool CCookieStore::ParseSetCookie(std::string_view headerValue, std::string_view host,
                                  const COleDateTime& added)
{
    const std::string value = Trim(headerValue);
    // A control byte anywhere (also in an attribute) refuses the whole line.
    if (value.empty() || HoldsControlByte(value))
        return false;

    size_t pos = std::min(value.find_first_of("; \t"), value.size());
    const std::string cookie = value.substr(0, pos);
    if (pos < value.size() && value[pos] == ';')
        ++pos;

    bool secure = false;
    std::string expires;
    std::string path;
    std::string domain;
    std::optional<int64_t> maxAge;
    while (pos < value.size())
    {
        const std::string name = TakeUntil(value, pos, "=;");
        std::string attribute;
        if (pos < value.size() && value[pos] == '=')
            attribute = TakeUntil(value, ++pos, ";");
        if (pos < value.size() && value[pos] == ';')
            ++pos;

        if (EqualsNoCase(name, "secure"))
            secure = true;
        else if (EqualsNoCase(name, "expires"))
            expires = attribute;
        else if (EqualsNoCase(name, "path"))
            path = attribute;
        else if (EqualsNoCase(name, "domain"))
            domain = attribute;
        else if (EqualsNoCase(name, "max-age"))
        {
            // The last readable Max-Age counts; an unreadable one is
            // ignored and leaves an earlier one standing.
            if (const std::optional<int64_t> seconds = ParseMaxAge(attribute))
                maxAge = seconds;
        }
    }
    if (maxAge)
    {
        // Max-Age wins over Expires. Zero or less expires the cookie at
        // once, which drops one of the same name that the jar holds.
        const time_t now = GetClockTime();
        const int64_t seconds = std::min<int64_t>(*maxAge, kLatestMaxAge);
        const time_t expiry = seconds <= 0 ? 0 : now + static_cast<time_t>(seconds);
        expires = COleDateTime::FromTimeT(expiry, false).Format("%m/%d/%Y %H:%M:%S") + " GMT";
    }

    std::string sender(host);
    if (sender.find('.') == std::string::npos)
        sender += ".local";
    if (domain.empty())
        domain = sender;
    else if (!CookieDomainMatches(sender, domain))
        return false; // a host may not set cookies for other sites
    else if (IsPublicSuffix(domain))
    {
        // Nor for every site under a public suffix; a host that is one
        // itself may still set cookies for itself alone.
        if (!EqualsNoCase(Trim(domain, "."), Trim(sender, ".")))
            return false;
        domain = sender;
    }
    if (path.empty())
        path = "/";
    return AddCookie(domain, path, secure, cookie, expires, added);
}
