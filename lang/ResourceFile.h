// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "lang/String.h"

namespace lang {

class ResourceFileHeader;
class ResourceItem;

// One file of the resource chain, the source of the program's named data
// items and numbered texts. Its name picks the mode: a name ending ".dll" or
// ".DLL" reads the application's own resource file (items of type 'FILE',
// else 'FMOD'; texts from 'STR ' resources); any other name reads a
// resource archive of that name in the resources folder.
//
// The chain is built on the main task at start-up and only read afterwards.
class ResourceFile : public Object {
public:
    // Archive mode throws a new Exception "Error Opening " + path when the
    // archive cannot be opened.
    explicit ResourceFile(const String& name);
    ~ResourceFile() override;
    ResourceFile(const ResourceFile&) = delete;
    ResourceFile& operator=(const ResourceFile&) = delete;

    // Appends f at the end of the chain that starts here, taking a
    // reference to it.
    void addResourceFile(ResourceFile* f);
    // A new item (the caller releases it) from this file, else from the
    // next ones in turn; null when none has it.
    ResourceItem* getResource(const String& name);
    // The text with that number from this file only; "" when there is none.
    String getString(unsigned int id);

    bool typeof(const char* name) const override;

private:
    ResourceItem* getOwnResource(const String& name);

    ResourceFileHeader* m_header = nullptr;
    unsigned char m_archive = 0;
    ResourceFile* m_next = nullptr;
};

// The first file of the chain; null until setResourceDLL.
extern ResourceFile* g_ResourceFile;

// The first call makes the first file of the chain; later calls append a
// new file to it.
void setResourceDLL(const String& name);
// The first file of the chain, without a reference; null before
// setResourceDLL.
ResourceFile* getResourceFile();

} // namespace lang
