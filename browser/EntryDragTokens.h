// The 4-byte tokens that the private entry flavours carry: one for a live entry ('JWEN') and
// one for a list of live entries ('JWEL'). A token means something only to this process and
// only while its drag lives: an entry deleted meanwhile leaves it (and every list holding
// it), a revoked token, one of the other kind or one never issued gives nothing. Tokens are
// never reused.
#pragma once

#include <cstdint>
#include <vector>

class CDBEntry;

namespace entrytokens {

uint32_t ForEntry(CDBEntry* entry);
uint32_t ForList(const std::vector<CDBEntry*>& entries);
// The entry of an entry token; null otherwise.
CDBEntry* Entry(uint32_t token);
// The entries still alive of a list token, in order; false for anything but a list token.
bool List(uint32_t token, std::vector<CDBEntry*>& out);
// Forgets the tokens (those of a drag that ended).
void Revoke(const std::vector<uint32_t>& tokens);

// The big-endian bytes of a token, and back (false unless exactly 4 bytes).
void ToBytes(uint32_t token, uint8_t out[4]);
bool FromBytes(const void* data, long size, uint32_t& token);

} // namespace entrytokens
