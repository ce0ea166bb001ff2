#include "NRVCard.h"

CNRVCard::~CNRVCard() = default;
