/*
 * Wraps a platform critical section, initialised on construction and deleted on destruction; each
 * Lock must be matched by an Unlock.
 */
#include "VelCriticalSection.h"

VelCriticalSection::VelCriticalSection() { ::InitializeCriticalSection(&m_section); }

VelCriticalSection::~VelCriticalSection() { ::DeleteCriticalSection(&m_section); }

void VelCriticalSection::Lock() { ::EnterCriticalSection(&m_section); }

void VelCriticalSection::Unlock() { ::LeaveCriticalSection(&m_section); }
