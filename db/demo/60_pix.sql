-- Demo store: PIX through the static code (provider 5) with a random key of the shop's own, so
-- a sale takes PIX with no provider and no network; the operator confirms it on the window.
UPDATE EMPRESA SET API_PIX_BANCO = 5, API_PIX_AMBIENTE = 0,
    CHAVE_PIX = 'e5f81119-741a-4043-919e-c6515c88245e' WHERE CODIGO = 1;

COMMIT;
