/*
 * Defines the virtual destructor, so implementations can be deleted through a Prompts pointer.
 */
#include "Prompts.h"

Prompts::~Prompts() = default;
