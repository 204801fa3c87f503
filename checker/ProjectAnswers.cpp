#include "checker/ProjectAnswers.h"

#include "foundation/crypto/Md5.h"
#include "foundation/properties/KeyValueStore.h"
#include "foundation/text/HexText.h"

namespace
{

std::string AnswerName(const std::string& kind, const std::string& what)
{
    Md5Context context;
    Md5Init(context);
    (void)Md5Update(context, what.data(), static_cast<uint32_t>(what.size()));
    uint8_t digest[16];
    Md5Final(context, digest);
    return kind + "-" + HexEncode(digest, sizeof digest, 0, "", "", "");
}

} // namespace

bool FindProjectAnswer(IKeyValueStore& store, const std::string& kind, const std::string& what, bool& known)
{
    int value = 0;
    known = store.GetInt(AnswerName(kind, what), value);
    return known && value != 0;
}

bool RememberProjectAnswer(IKeyValueStore& store, const std::string& kind, const std::string& what, bool yes)
{
    return store.SetInt(AnswerName(kind, what), yes ? 1 : 0);
}
