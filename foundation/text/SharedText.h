#pragma once
// CSharedText: an immutable string kept once in a process-wide pool however
// many holders name it. A link table holds the same texts over and over (the
// URL of every repetition, the referrer of every child of a page, the
// navigation tags every page of a site repeats, content types, status
// texts); as plain strings they were most of a large crawl's memory. A
// holder is one pointer wide, copying it is a reference count step, and an
// empty text is a null pointer that touches no pool.
//
// It reads like a const string (and converts to a std::string_view); a
// std::string is made only where one is asked for (str()). Changes go
// through assignment, which looks the new text up in the pool. The text is
// kept inside the pool's entry: one allocation per distinct text. The pool is split into shards with a
// lock each; a text leaves the pool with its last holder. One holder is not
// safe to change from two threads at once, as a std::string is not.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <iosfwd>
#include <string_view>

class CSharedText
{
public:
    CSharedText() = default;
    // Implicit on purpose: a record's text fields are assigned from strings
    // and literals everywhere.
    CSharedText(std::string_view text) : m_entry(Intern(text)) {}
    CSharedText(const std::string& text) : m_entry(Intern(text)) {}
    CSharedText(const char* text) : m_entry(Intern(text)) {}
    CSharedText(const CSharedText& other) : m_entry(other.m_entry) { AddRef(m_entry); }
    CSharedText(CSharedText&& other) noexcept : m_entry(other.m_entry) { other.m_entry = nullptr; }
    ~CSharedText() { Release(m_entry); }

    CSharedText& operator=(const CSharedText& other);
    CSharedText& operator=(CSharedText&& other) noexcept;
    CSharedText& operator=(std::string_view text) { return *this = CSharedText(text); }
    CSharedText& operator=(const std::string& text) { return *this = CSharedText(text); }
    CSharedText& operator=(const char* text) { return *this = CSharedText(text); }

    // The text; a view stays valid while this holder keeps it.
    std::string_view view() const;
    operator std::string_view() const { return view(); }
    // A copy of the text.
    std::string str() const { return std::string(view()); }

    // Always ends with a NUL.
    const char* c_str() const;
    const char* data() const { return c_str(); }
    size_t size() const { return view().size(); }
    size_t length() const { return view().size(); }
    bool empty() const { return m_entry == nullptr; }
    void clear() { *this = CSharedText(); }
    char operator[](size_t i) const { return view()[i]; }
    char front() const { return view().front(); }
    char back() const { return view().back(); }
    const char* begin() const { return c_str(); }
    const char* end() const { return c_str() + size(); }
    size_t find(std::string_view what, size_t from = 0) const { return view().find(what, from); }
    size_t find(char what, size_t from = 0) const { return view().find(what, from); }
    size_t rfind(char what, size_t from = std::string::npos) const { return view().rfind(what, from); }
    size_t rfind(std::string_view what, size_t from = std::string::npos) const { return view().rfind(what, from); }
    std::string substr(size_t from, size_t count = std::string::npos) const
    {
        return std::string(view().substr(from, count));
    }
    bool starts_with(std::string_view prefix) const { return view().starts_with(prefix); }
    bool ends_with(std::string_view suffix) const { return view().ends_with(suffix); }
    int compare(std::string_view other) const { return view().compare(other); }

    friend bool operator==(const CSharedText& a, const CSharedText& b)
    {
        return a.m_entry == b.m_entry || a.view() == b.view();
    }
    friend bool operator==(const CSharedText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const CSharedText& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const CSharedText& a, const char* b) { return a.view() == b; }
    friend bool operator<(const CSharedText& a, const CSharedText& b) { return a.view() < b.view(); }
    friend std::string operator+(const CSharedText& a, std::string_view b);
    friend std::string operator+(std::string_view a, const CSharedText& b);
    friend std::string operator+(const CSharedText& a, char b) { return a.str() + b; }
    friend std::ostream& operator<<(std::ostream& out, const CSharedText& text);

    // Distinct texts in the pool now, for tests and benchmarks.
    static size_t PoolSize();

    struct CEntry;

private:
    static CEntry* Intern(std::string_view text);
    static void AddRef(CEntry* entry);
    static void Release(CEntry* entry);

    CEntry* m_entry = nullptr;
};
