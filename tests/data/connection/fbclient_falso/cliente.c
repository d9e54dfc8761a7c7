/* A client library that cannot load without its dependency. */
int kalvo_teste_dependencia(void);
int kalvo_teste_cliente(void) { return kalvo_teste_dependencia(); }
