#pragma once
// A verified release manifest and the publisher keys it was trusted under,
// written back as compact JSON for the native receipt. Keys come in the
// order the readers' tables list them, optional and empty members are left
// out as each writer says, maps are written in byte order of their keys,
// and every object read back by the readers of json_records.hpp meets no
// unknown key. Writing goes to a buffer the caller owns and cannot fail.

#include <string>

#include "zuv_circuit/native.hpp"
#include "zuv_circuit/registry_records.hpp"

namespace zuv_circuit {

// Appends `release` as one JSON object to `out`.
void write_json(const ReleaseManifest& release, std::string& out);
// Appends `key` as {"key_id":…,"public_key":…} to `out`.
void write_json(const PublisherKey& key, std::string& out);

// The two writers above as the native receipt takes them.
ReceiptWriters receipt_writers();

}  // namespace zuv_circuit
