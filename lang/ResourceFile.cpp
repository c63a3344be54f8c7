// SPDX-License-Identifier: MIT
#include "lang/ResourceFile.h"

#include "lang/DLLItem.h"
#include "lang/ResourceFileHeader.h"
#include "platform/ResourceFork.h"
#include "platform/ResourceForkFormat.h"
#include "platform/ResourcesPath.h"
#include "platform/Shims.h"

#include <algorithm>
#include <cstring>

namespace lang {

// Holds the initial reference of the first file and is never released here.
ResourceFile* g_ResourceFile = nullptr;

namespace {
constexpr int kResourcesPathSize = 2048;
} // namespace

ResourceFile::ResourceFile(const String& name) {
    // A DLL-style name leaves m_archive 0 and m_header null, so every lookup goes to the
    // application's own resources.
    if (name.endsWith(".dll") || name.endsWith(".DLL")) return;
    m_archive = 1;
    char folder[kResourcesPathSize];
    GetResourcesPath(folder, sizeof folder, 0);
    // The archive's full path is the resources folder, a slash, and the name.
    m_header = new ResourceFileHeader(String(folder) + "/" + name);
}

ResourceFile::~ResourceFile() {
    // Releasing m_next drops this file's reference to the next one, which in turn drops its own
    // next when it dies, so the chain unwinds from here.
    if (m_header) m_header->release();
    if (m_next) m_next->release();
}

void ResourceFile::addResourceFile(ResourceFile* f) {
    // Walks to the tail, so appending costs one step per file already in the chain.
    ResourceFile* last = this;
    while (last->m_next)
        last = last->m_next;
    // The chain keeps its own reference, so the caller may release its own once this returns.
    f->addRef();
    last->m_next = f;
}

ResourceItem* ResourceFile::getResource(const String& name) {
    // Files are asked in chain order, so a name in an earlier file hides the same name in later
    // ones.
    for (ResourceFile* file = this; file; file = file->m_next)
        if (ResourceItem* item = file->getOwnResource(name)) return item;
    return nullptr;
}

ResourceItem* ResourceFile::getOwnResource(const String& name) {
    // In archive mode a null header yields no items rather than falling back to the application's
    // resources.
    if (m_archive) return m_header ? m_header->getResource(name) : nullptr;

    // Resource names are length-prefixed, so longer names are cut to 255.
    unsigned char pascalName[256];
    // The length byte holds at most 255, so a 300-character name is looked up by its first 255
    // characters.
    const int length = std::min(name.length(), 255);
    pascalName[0] = static_cast<unsigned char>(length);
    std::memcpy(pascalName + 1, name.c_str(), static_cast<size_t>(length));
    // 'FILE' resources are preferred; 'FMOD' is asked only when no 'FILE' has the name.
    char** handle = GetLockedResource(platform::rsrc::fourCC("FILE"), pascalName);
    if (!handle) handle = GetLockedResource(platform::rsrc::fourCC("FMOD"), pascalName);
    if (!handle) return nullptr;
    DLLItem* item = new DLLItem(handle);
    // An item that ends up with no data counts as absent; it is released here so nothing leaks.
    if (!item->getData()) {
        item->release();
        return nullptr;
    }
    return item;
}

String ResourceFile::getString(unsigned int id) {
    if (m_archive) return m_header ? m_header->getString(static_cast<int>(id)) : String();

    // Text numbers are 16-bit resource ids: 50000 is resource -15536.
    const auto fork = platform::ResourceFork::application();
    const platform::ResourceFork::Resource* r =
        fork->find(platform::rsrc::fourCC("STR "), static_cast<int16_t>(static_cast<uint16_t>(id)));
    // A resource with no bytes lacks even the length byte, so it yields "".
    if (!r || r->size < 1) return String();
    // The text is every byte after the length byte, whatever that byte says.
    return String(reinterpret_cast<const char*>(r->data), 1, r->size);
}

bool ResourceFile::typeof(const char* name) const {
    return strcmpi(name, "ResourceFile") == 0 || Object::typeof(name);
}

void setResourceDLL(const String& name) {
    if (!g_ResourceFile) {
        // The first file's creation reference passes to g_ResourceFile.
        g_ResourceFile = new ResourceFile(name);
        return;
    }
    ResourceFile* file = new ResourceFile(name);
    g_ResourceFile->addResourceFile(file);
    // addResourceFile took the chain's reference, so dropping the creation one here leaves the
    // chain the only owner.
    file->release();
}

ResourceFile* getResourceFile() {
    return g_ResourceFile;
}

String String::getResourceString(unsigned int id) {
    ResourceFile* file = getResourceFile();
    // Before setResourceDLL there is no file, so every text is "".
    return file ? file->getString(id) : String();
}

} // namespace lang
