#include "BLQCard.h"

CBLQCard::~CBLQCard() = default;
