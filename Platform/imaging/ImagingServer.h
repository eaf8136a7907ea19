#pragma once
// What the server's entry points reach of the factory's implementation.
#include "Imaging.h"

// A new factory, one reference for the caller; the calling thread has COM.
HRESULT MakeImagingFactory(IImagingFactory** factory);
