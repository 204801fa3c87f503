/*
 * Stores values keyed by small integer ids, each a CPropValue, in one of two forms: a vector of
 * (id, value) pairs sorted by id, or, after Compact, a packed byte array of id steps and packed
 * values. Reads go through Find, which handles either form, while writes call Unpack first and
 * insert through FindOrCreate to keep the order. A set made thread-safe guards its public calls
 * with its own lock. With m_dropDefaults set, writing an empty or zero value removes the entry,
 * and reading a missing id succeeds with the empty or zero value.
 */
#include "foundation/properties/PropertySet.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/core/Archive.h"
#include "platform/core/TickCount.h"

namespace
{
// "MDSA" in the archive is followed by a count and the entries, while "MDSE" stands for a set
// without entries.
constexpr char kMagicEntries[4] = {'M', 'D', 'S', 'A'};
constexpr char kMagicEmpty[4] = {'M', 'D', 'S', 'E'};
// The entries a set's array has room for when it first grows (FindOrCreate).
constexpr size_t kFirstRoom = 8;
} // namespace

CPropertySet::CPropertySet(bool threadSafe)
{
    // The lock exists only for a thread-safe set; otherwise every CScopedLock here receives a null
    // pointer.
    if (threadSafe)
        m_lock = std::make_unique<CCriticalSection>();
}

CPropertySet::~CPropertySet()
{
    ClearEntries();
}

namespace
{
// The first entry of a sorted entry array whose id is not below id.
template <class Entries>
auto LowerBoundIn(Entries& entries, int16_t id)
{
    // Binary search on the id. The vector stays sorted ascending because FindOrCreate inserts at
    // this same position.
    return std::lower_bound(entries.begin(), entries.end(), id,
                            [](const auto& entry, int16_t key) { return entry.first < key; });
}

// The next id of a packed set (Compact): the one before it, in `id`, plus
// the varint step. False at the end or on a cut step.
bool ReadPackedId(const uint8_t*& p, const uint8_t* end, int16_t& id)
{
    // Reads a little-endian base-128 step of up to three bytes, seven bits each, where a set high
    // bit means another byte follows. 0xAC 0x02 gives 44 + 2 * 128 = 300. The sum wraps at 16
    // bits, so a step of 65531 from 0 gives id -5.
    uint32_t step = 0;
    for (int shift = 0; shift < 21 && p < end; shift += 7)
    {
        const uint8_t byte = *p++;
        step |= static_cast<uint32_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
        {
            id = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(id) + step));
            return true;
        }
    }
    return false;
}
} // namespace


const CPropValue* CPropertySet::Find(int id, CPropValue& decoded) const
{
    const int16_t key = CutId(id);
    // For a packed set the value is decoded into the caller's decoded, and the returned pointer
    // lives only as long as that object. Otherwise it points into the stored vector.
    if (!m_packed.empty())
    {
        // Steps over the other entries without decoding them.
        const uint8_t* p = m_packed.data();
        const uint8_t* const end = p + m_packed.size();
        int16_t entryId = 0;
        // Ids arrive ascending, so the walk stops once it passes the key. An entry that fails to
        // decode ends the search with null.
        while (ReadPackedId(p, end, entryId) && entryId <= key)
        {
            if (entryId == key)
                return CPropValue::ReadPacked(p, end, &decoded) ? &decoded : nullptr;
            if (!CPropValue::ReadPacked(p, end, nullptr))
                break;
        }
        return nullptr;
    }
    if (!m_entries)
        return nullptr;
    const auto it = LowerBoundIn(std::as_const(*m_entries), key);
    return it == m_entries->end() || it->first != key ? nullptr : &it->second;
}

CPropValue& CPropertySet::FindOrCreate(int id)
{
    // Writes need the vector form, so a packed set is unpacked first.
    Unpack();
    if (!m_entries)
        m_entries.emplace();
    const int16_t key = CutId(id);
    auto it = LowerBoundIn(*m_entries, key);
    if (it == m_entries->end() || it->first != key)
    {
        // A set that gets a few entries mostly gets a few dozen (a request,
        // a job's record): its first room skips the smallest steps.
        if (m_entries->size() == m_entries->capacity() && m_entries->size() < kFirstRoom)
        {
            // reserve invalidates iterators, so the insert point is kept as an offset and turned
            // back. A fresh set of capacity 0 jumps straight to room for 8.
            const auto at = it - m_entries->begin();
            m_entries->reserve(kFirstRoom);
            it = m_entries->begin() + at;
        }
        // A new entry is inserted at its sorted place and starts as the int 0.
        it = m_entries->emplace(it, key, CPropValue());
        it->second.SetInt(0);
    }
    return it->second;
}

bool CPropertySet::EraseEntry(int id)
{
    Unpack();
    if (!m_entries)
        return false;
    const int16_t key = CutId(id);
    const auto it = LowerBoundIn(*m_entries, key);
    if (it == m_entries->end() || it->first != key)
        return false;
    m_entries->erase(it);
    // An emptied vector is dropped so that an emptied set matches one never filled, and Serialize
    // then writes the empty tag.
    if (m_entries->empty())
        m_entries.reset();
    return true;
}

void CPropertySet::RemoveForDefault(int id)
{
    Unpack();
    if (!m_entries)
        return;
    EraseEntry(id);
    // The stamp moves even when id was absent, provided the set has entries.
    BumpStamp();
}

void CPropertySet::ClearEntries()
{
    // Swapping with a temporary frees the packed buffer's memory, which clear alone would keep.
    std::vector<uint8_t>().swap(m_packed);
    m_entries.reset();
}

bool CPropertySet::Serialize(CArchive& ar)
{
    CScopedLock lock(m_lock.get());
    if (ar.IsStoring())
    {
        // Storing writes from the vector, so a packed set is unpacked and stays unpacked.
        Unpack();
        if (!m_entries)
        {
            ar.Write(kMagicEmpty, sizeof kMagicEmpty);
            return true;
        }
        ar.Write(kMagicEntries, sizeof kMagicEntries);
        // After the tag come a 32-bit count and, for each entry in ascending id order, its 16-bit
        // id and the value's own serialization.
        ar.WriteUInt32(static_cast<uint32_t>(m_entries->size()));
        for (auto& [id, value] : *m_entries)
        {
            ar.WriteUInt16(static_cast<uint16_t>(id));
            value.Serialize(ar);
        }
        return true;
    }

    ClearEntries();
    BumpStamp();
    const bool loaded = LoadEntries(ar);
    // A damaged record loads nothing rather than a guessed part of it.
    if (!loaded)
        ClearEntries();
    BumpStamp();
    return loaded;
}

bool CPropertySet::LoadEntries(CArchive& ar)
{
    char magic[4];
    if (!ar.Read(magic, sizeof magic))
        return false;
    // Any other tag ("MDSE" among them) is a set without entries.
    if (std::memcmp(magic, kMagicEntries, sizeof magic) != 0)
        return true;
    uint32_t count = 0;
    if (!ar.ReadUInt32(count))
        return false;
    // Even a count of 0 leaves an empty vector, unlike a record with any other tag.
    m_entries.emplace();
    // The count is not trusted: every entry reads at least three bytes, so a
    // huge count ends at the first read past the end.
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t id = 0;
        if (!ar.ReadUInt16(id))
            return false;
        // FindOrCreate keeps the vector sorted whatever order the ids arrive in. A repeated id
        // reads into the same entry, so the later value wins.
        if (!FindOrCreate(static_cast<int16_t>(id)).Serialize(ar))
            return false;
    }
    return true;
}

bool CPropertySet::Has(int id) const
{
    CScopedLock lock(m_lock.get());
    CPropValue decoded;
    return Find(id, decoded) != nullptr;
}

bool CPropertySet::GetString(int id, std::string& out) const
{
    CScopedLock lock(m_lock.get());
    // out is reset first, so it holds the empty string whenever no value is found.
    out.clear();
    CPropValue decoded;
    const CPropValue* value = Find(id, decoded);
    // With drop-defaults a missing id stands for the default value, so the read succeeds.
    if (!value)
        return m_dropDefaults;
    return value->GetString(out, m_dropDefaults);
}

bool CPropertySet::GetInt64(int id, int64_t& out) const
{
    CScopedLock lock(m_lock.get());
    out = 0;
    CPropValue decoded;
    const CPropValue* value = Find(id, decoded);
    if (!value)
        return m_dropDefaults;
    return value->GetInt64(out, m_dropDefaults);
}

bool CPropertySet::GetInt(int id, int& out) const
{
    CScopedLock lock(m_lock.get());
    out = 0;
    CPropValue decoded;
    const CPropValue* value = Find(id, decoded);
    if (!value)
        return m_dropDefaults;
    return value->GetInt(out, m_dropDefaults);
}

bool CPropertySet::TestBit(int id, int bit) const
{
    // A shift by 32 or more is undefined; such a bit is never set.
    if (bit < 0 || bit > 31)
        return false;
    CScopedLock lock(m_lock.get());
    int value = 0;
    // The result of GetInt is ignored, because a missing entry reads as 0 and so has no bit set.
    GetInt(id, value);
    return (static_cast<uint32_t>(value) >> bit) & 1u;
}

const uint8_t* CPropertySet::GetBlobData(int id, int& len) const
{
    return GetBlobPtr(id, len);
}

const uint8_t* CPropertySet::GetBlobPtr(int id, int& len) const
{
    CScopedLock lock(m_lock.get());
    // The pointer must stay valid until the entry changes, so it has to
    // point into a stored entry, not into one decoded for this call.
    const_cast<CPropertySet*>(this)->Unpack();
    CPropValue decoded;
    const CPropValue* value = Find(id, decoded);
    if (!value)
    {
        len = 0;
        return nullptr;
    }
    return value->GetBlobPtr(len);
}

bool CPropertySet::GetBlob(int id, uint8_t* dst, int& len) const
{
    CScopedLock lock(m_lock.get());
    CPropValue decoded;
    const CPropValue* value = Find(id, decoded);
    if (!value)
    {
        len = 0;
        // With drop-defaults a missing blob counts as an empty one.
        return m_dropDefaults;
    }
    return value->GetBlob(dst, len);
}

bool CPropertySet::GetBlobSize(int id, int& size) const
{
    CScopedLock lock(m_lock.get());
    size = 0;
    CPropValue decoded;
    const CPropValue* value = Find(id, decoded);
    if (!value)
        return m_dropDefaults;
    return value->GetBlobSize(size);
}

void CPropertySet::SetString(int id, const char* text)
{
    CScopedLock lock(m_lock.get());
    // A null or empty text counts as the default and removes the entry rather than storing it.
    if (m_dropDefaults && (!text || !*text))
    {
        RemoveForDefault(id);
        return;
    }
    FindOrCreate(id).SetString(text);
    BumpStamp();
}

void CPropertySet::SetInt64(int id, int64_t value)
{
    CScopedLock lock(m_lock.get());
    if (m_dropDefaults && value == 0)
    {
        RemoveForDefault(id);
        return;
    }
    FindOrCreate(id).SetInt64(value);
    BumpStamp();
}

void CPropertySet::SetInt(int id, int value)
{
    CScopedLock lock(m_lock.get());
    if (m_dropDefaults && value == 0)
    {
        RemoveForDefault(id);
        return;
    }
    FindOrCreate(id).SetInt(value);
    BumpStamp();
}

void CPropertySet::SetFlag(int id, int bit, bool on)
{
    if (bit < 0 || bit > 31)
        return;
    CScopedLock lock(m_lock.get());
    int value = 0;
    // Read, change and write all happen while this call holds the lock. Turning on bit 3 of 0
    // stores 8, and with drop-defaults clearing the last set bit stores 0, which removes the
    // entry.
    GetInt(id, value);
    uint32_t bits = static_cast<uint32_t>(value);
    if (on)
        bits |= 1u << bit;
    else
        bits &= ~(1u << bit);
    SetInt(id, static_cast<int>(bits));
}

void CPropertySet::SetBlob(int id, const uint8_t* data, int len)
{
    CScopedLock lock(m_lock.get());
    if (m_dropDefaults && (!data || len == 0))
    {
        RemoveForDefault(id);
        return;
    }
    FindOrCreate(id).SetBlob(data, len);
    BumpStamp();
}

void CPropertySet::AddInt64(int id, int64_t delta)
{
    CScopedLock lock(m_lock.get());
    CPropValue right;
    right.SetInt64(delta);
    // A missing entry is created as the int 0, so the sum starts from 0. Drop-defaults is not
    // applied here, so a sum of 0 stays stored.
    CPropValue& entry = FindOrCreate(id);
    entry = entry.Add(right);
    BumpStamp();
}

void CPropertySet::AddInt(int id, int delta)
{
    CScopedLock lock(m_lock.get());
    CPropValue right;
    right.SetInt(delta);
    CPropValue& entry = FindOrCreate(id);
    entry = entry.Add(right);
    BumpStamp();
}

void CPropertySet::Clear()
{
    CScopedLock lock(m_lock.get());
    ClearEntries();
    BumpStamp();
}

bool CPropertySet::Remove(int id)
{
    CScopedLock lock(m_lock.get());
    if (!EraseEntry(id))
        return false;
    BumpStamp();
    return true;
}

int CPropertySet::GetKind(int id) const
{
    CScopedLock lock(m_lock.get());
    CPropValue decoded;
    const CPropValue* value = Find(id, decoded);
    // A missing id reports kindEmpty.
    return value ? value->GetKind() : CPropValue::kindEmpty;
}

void CPropertySet::Visit(IPropertySet& target) const
{
    // Visiting onto itself would change the map under the loop and could
    // only write back what is already there.
    if (&target == this)
        return;
    CScopedLock lock(m_lock.get());
    // Each int, int64, string or blob entry goes through the target's setters, so the target's own
    // rules apply. Entries of other kinds are skipped. Strings pass through c_str and so are cut
    // at an embedded NUL.
    ForEachEntry([&](int16_t id, const CPropValue& value)
    {
        switch (value.GetKind())
        {
        case CPropValue::kindInt:
        {
            int n = 0;
            value.GetInt(n, false);
            target.SetInt(id, n);
            break;
        }
        case CPropValue::kindInt64:
        {
            int64_t n = 0;
            value.GetInt64(n, false);
            target.SetInt64(id, n);
            break;
        }
        case CPropValue::kindString:
        {
            std::string text;
            value.GetString(text, false);
            target.SetString(id, text.c_str());
            break;
        }
        case CPropValue::kindBlob:
        {
            int len = 0;
            const uint8_t* data = value.GetBlobPtr(len);
            target.SetBlob(id, data, len);
            break;
        }
        default:
            break;
        }
    });
}

void CPropertySet::SetThreadSafe(bool threadSafe)
{
    // An existing lock is kept, and turning thread safety off destroys it.
    if (threadSafe && !m_lock)
        m_lock = std::make_unique<CCriticalSection>();
    else if (!threadSafe)
        m_lock.reset();
}

void CPropertySet::CopyFrom(const CPropertySet& src, bool replace, const std::function<bool(int id)>& filter)
{
    if (&src == this)
        return;
    CScopedLock lock(m_lock.get());
    CScopedLock sourceLock(src.m_lock.get());
    // With replace, the set becomes a copy of src, or of the ids filter accepts, and takes src's
    // drop-defaults flag. Without replace, src's entries overwrite the same ids and all others
    // stay. This set's lock is taken before the source's.
    if (replace)
    {
        ClearEntries();
        m_dropDefaults = src.m_dropDefaults;
        // The whole array at once: one block, where an entry at a time
        // grew it step by step.
        if (src.m_entries && !filter)
        {
            // Only the vector form is copied whole; a packed source falls through and is copied
            // entry by entry.
            m_entries = src.m_entries;
            BumpStamp();
            return;
        }
        // An unfiltered copy keeps even an empty map, so it is stored alike.
        if ((src.m_entries || !src.m_packed.empty()) && !filter)
            m_entries.emplace();
    }
    src.ForEachEntry(
        [&](int16_t id, const CPropValue& value)
        {
            if (!filter || filter(id))
                FindOrCreate(id) = value;
        });
    BumpStamp();
}

void CPropertySet::TakeEntriesFrom(CPropertySet& src)
{
    if (&src == this)
        return;
    CScopedLock lock(m_lock.get());
    CScopedLock sourceLock(src.m_lock.get());
    ClearEntries();
    m_dropDefaults = src.m_dropDefaults;
    m_entries = std::move(src.m_entries);
    // A moved-from optional still holds a value, so the source is reset explicitly. The packed
    // vector is cleared likewise, so the source ends empty.
    src.m_entries.reset();
    m_packed = std::move(src.m_packed);
    src.m_packed.clear();
    BumpStamp();
    // Both sets changed, so both stamps move.
    src.BumpStamp();
}

std::string CPropertySet::GetStringValue(int id) const
{
    std::string text;
    GetString(id, text);
    return text;
}

void CPropertySet::Compact()
{
    CScopedLock lock(m_lock.get());
    if (!m_entries || m_entries->empty())
        return;
    // Each entry: its id as the varint of the step from the id before,
    // then the value's packed form. A date is not packed; such a set stays
    // unpacked.
    std::vector<uint8_t> packed;
    int16_t previous = 0;
    for (const auto& [id, value] : *m_entries)
    {
        // The step is the 16-bit difference from the previous id, so negative ids wrap and
        // ReadPackedId adds them back the same way. Ids 2, 5 and 300 give steps 2, 3 and 295, the
        // last written as 0xA7 0x02.
        uint16_t step = static_cast<uint16_t>(static_cast<uint16_t>(id) - static_cast<uint16_t>(previous));
        while (step >= 0x80)
        {
            packed.push_back(static_cast<uint8_t>(step | 0x80));
            step = static_cast<uint16_t>(step >> 7);
        }
        packed.push_back(static_cast<uint8_t>(step));
        previous = id;
        if (!value.AppendPacked(packed))
        {
            // A value that cannot be packed leaves the set in vector form. The partly built bytes
            // are discarded and the vector is only trimmed.
            m_entries->shrink_to_fit();
            return;
        }
    }
    m_packed.assign(packed.begin(), packed.end());
    m_entries.reset();
}

void CPropertySet::Unpack()
{
    if (m_packed.empty())
        return;
    EntryMap entries;
    ForEachPacked(
        [&](int16_t id, CPropValue& value)
        {
            // Compact wrote the ids ascending, so appending in read order keeps the vector sorted
            // without a search.
            entries.emplace_back(id, std::move(value));
            return true;
        });
    std::vector<uint8_t>().swap(m_packed);
    m_entries.emplace(std::move(entries));
}

void CPropertySet::ForEachPacked(const std::function<bool(int16_t id, CPropValue& value)>& visit) const
{
    // Written by Compact from a valid set, so every read succeeds; the
    // checks only keep a fault from reading past the end.
    const uint8_t* p = m_packed.data();
    const uint8_t* const end = p + m_packed.size();
    int16_t id = 0;
    // The walk stops at the first read that fails or when visit returns false.
    while (ReadPackedId(p, end, id))
    {
        CPropValue value;
        if (!CPropValue::ReadPacked(p, end, &value) || !visit(id, value))
            return;
    }
}

void CPropertySet::ForEachEntry(const std::function<void(int16_t id, const CPropValue& value)>& visit) const
{
    if (!m_packed.empty())
    {
        ForEachPacked(
            [&](int16_t id, CPropValue& value)
            {
                // Packed values are decoded into a temporary, so visit's reference is valid only
                // during that call.
                visit(id, value);
                return true;
            });
        return;
    }
    if (m_entries)
        for (const auto& [id, value] : *m_entries)
            visit(id, value);
}

uint32_t CPropertySet::GetChangeStamp() const
{
    CScopedLock lock(m_lock.get());
    // The stamp advances at most once per read, however many changes were marked since the last
    // one. m_changeStamp is changed in a const call, so it is a mutable member.
    if (m_stampBehind)
    {
        m_changeStamp = NextChangeStamp(m_changeStamp);
        m_stampBehind = false;
    }
    return m_changeStamp;
}

int GetIntOr(const IPropertySet& set, int id, int missing)
{
    int value = 0;
    // For a CPropertySet with drop-defaults on, an absent id reads as success with 0, so 0 comes
    // back rather than missing.
    return set.GetInt(id, value) ? value : missing;
}

int64_t GetInt64Or(const IPropertySet& set, int id, int64_t missing)
{
    int64_t value = 0;
    return set.GetInt64(id, value) ? value : missing;
}

std::string GetStringOf(const IPropertySet& set, int id)
{
    std::string text;
    // The text is returned whether GetString succeeded or not.
    set.GetString(id, text);
    return text;
}
