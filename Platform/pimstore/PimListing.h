#pragma once
// A contacts listing's texts packed in one buffer, and the listing kept beside the store between processes.
#include "PimBackend.h"

#include <VelDevStore.h>

#include <string>
#include <vector>

namespace pimbackend {

// Each text field of a contact and where the store keeps it.
struct FieldPair {
    std::wstring PimContactRecord::*ours;
    std::wstring VelDevContact::*stored;
};

inline const FieldPair kFieldPairs[] = {
    {&PimContactRecord::fileAs, &VelDevContact::fileAs},
    {&PimContactRecord::firstName, &VelDevContact::firstName},
    {&PimContactRecord::lastName, &VelDevContact::lastName},
    {&PimContactRecord::company, &VelDevContact::company},
    {&PimContactRecord::mobile, &VelDevContact::mobile},
    {&PimContactRecord::business, &VelDevContact::work},
    {&PimContactRecord::home, &VelDevContact::home},
    {&PimContactRecord::categories, &VelDevContact::categories},
};
inline constexpr size_t kFieldCount = sizeof kFieldPairs / sizeof kFieldPairs[0];

// A contacts file as the folder's listing tells it.
struct FileStamp {
    std::wstring name;
    DWORD sizeLow, sizeHigh;
    FILETIME written;
};

// Every contacts file of the folder, by name; false when the folder cannot be listed.
bool StampContactFiles(const std::wstring& folder, std::vector<FileStamp>& stamps);
bool SameFiles(const std::vector<FileStamp>& left, const std::vector<FileStamp>& right);
// The listing kept for the folder while its files are as the stamps say; false when there is none such.
bool ReadKeptListing(const std::wstring& folder, const std::vector<FileStamp>& stamps, ContactListing& out);
// A listing that cannot be kept is read afresh next time.
void KeepListing(const std::wstring& folder, const std::vector<FileStamp>& stamps, const ContactListing& listing);
// The folders whose kept listing this process has read or written: a store
// changed since is listed afresh until the next process, which keeps that
// listing, so that a program's changes cost it no rewrite of the whole.
bool FirstListingOf(const std::wstring& folder);

}  // namespace pimbackend
