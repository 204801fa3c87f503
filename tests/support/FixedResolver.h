#pragma once
// The name look-up through its test seam (SetHostLookupFunction): every name
// answers the addresses given here, in their order, for as long as the
// object lives; then the system's resolver is back.

#include "transfer/net/HostAddress.h"

#include <string>
#include <utility>

struct CFixedResolver
{
    static inline HostAddresses answer;
    static HostAddresses Lookup(const std::string&) { return answer; }

    explicit CFixedResolver(HostAddresses addresses)
    {
        answer = std::move(addresses);
        SetHostLookupFunction(&Lookup);
    }
    ~CFixedResolver() { SetHostLookupFunction(nullptr); }
    CFixedResolver(const CFixedResolver&) = delete;
    CFixedResolver& operator=(const CFixedResolver&) = delete;
};
