/* A client library whose dependencies are all there but that still does not load. */
int kalvo_teste_nao_existe(void);
int kalvo_teste_indefinido(void) { return kalvo_teste_nao_existe(); }
