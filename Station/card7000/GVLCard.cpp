#include "GVLCard.h"

CGVLCard::~CGVLCard() = default;
