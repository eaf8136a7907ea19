#pragma once
// The demo data set that 'kldevice seed' writes into the device store.
#include "VelDevStore.h"

#include <string>
#include <utility>
#include <vector>

namespace kldevice {

// Replaces everything storeData holds with the demo set; pictures gets, for
// each contact that has a portrait, its id and the seed of its portrait.
bool SeedDemo(VelDevStoreData& storeData, std::vector<std::pair<DWORD, DWORD>>* pictures);

// A small portrait of our own: a disc in the contact's colour on a lighter
// ground, as a 24-bit bottom-up BMP of size x size pixels.
std::string MakePortrait(DWORD seed, int size);

}  // namespace kldevice
