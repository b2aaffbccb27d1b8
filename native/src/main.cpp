#include "app/run.h"

int main() { lumora::program_entry(); }
