// The address table tests run with.
#pragma once
#include "core/addresses.h"

namespace hub::test {

// The shipped address file with the entries it leaves unset filled in, so that every step
// has an address (tests of an unset address clear one). HubTest puts it in place.
AddressTable test_address_table();

}  // namespace hub::test
