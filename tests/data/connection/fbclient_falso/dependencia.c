/* A library the fake client needs; the test leaves it behind. */
int kalvo_teste_dependencia(void) { return 1; }
