/*
 * talvo_mat.custo_medio(bigint, timestamp, bigint) as a function of the PostgreSQL
 * server: the average unit cost of a material for a company on a date, that is the
 * cost of the latest daily cost row (talvo_mat.custo_medio_diario) dated before the
 * next day's midnight, 0 when there is none. The same answers as the SQL definition
 * of the stand-in (PostgresRoutines.cpp), without an executor started per call.
 *
 * The first call for a (company, material) reads all its cost rows in date order with
 * one query; later calls answer by binary search. The rows are kept per calling
 * statement (in the memory of the statement's functions, shared by the call sites of
 * one statement) only while they cannot differ from what a fresh read would see: the
 * caller's active snapshot (xmin, xmax, running transactions, command id), the user
 * and the transaction (no transaction ended, no subtransaction rolled back) are those
 * of the read. So a PL/pgSQL caller that writes cost rows and reads again in the same
 * transaction reads the new rows, as the SQL definition would.
 */
#include "postgres.h"

#include "access/xact.h"
#include "catalog/pg_type.h"
#include "executor/spi.h"
#include "fmgr.h"
#include "miscadmin.h"
#include "utils/builtins.h"
#include "utils/hsearch.h"
#include "utils/memutils.h"
#include "utils/numeric.h"
#include "utils/snapmgr.h"
#include "utils/timestamp.h"

PG_MODULE_MAGIC;

PG_FUNCTION_INFO_V1(custo_medio);

void _PG_init(void);

/* Cost rows kept by one statement beyond this are dropped and read again as needed. */
#define KEPT_BYTES_LIMIT ((Size) 256 * 1024 * 1024)

typedef struct CostKey
{
	int64		company;
	int64		material;
} CostKey;

/* The cost rows of one (company, material) in date order. */
typedef struct CostRows
{
	CostKey		key;			/* hash key: first */
	uint32		count;
	Timestamp  *dates;
	uint32	   *offsets;		/* count + 1 offsets into values; an empty slot is a NULL cost */
	char	   *values;			/* the costs, each a numeric as a plain varlena */
} CostRows;

typedef struct CostCache
{
	MemoryContext owner;		/* memory of the statement's functions (fn_mcxt) */
	MemoryContextCallback forget;
	MemoryContext rowsContext;	/* child of owner: the hash table and the rows */
	HTAB	   *materials;
	CostRows   *last;
	Size		bytes;

	/* What the kept rows were read under. */
	bool		valid;
	Oid			user;
	uint64		generation;
	TransactionId xmin;
	TransactionId xmax;
	CommandId	curcid;
	uint32		xcnt;
	int32		subxcnt;
	bool		suboverflowed;
	bool		takenDuringRecovery;
	TransactionId *xip;			/* in owner, grown as needed */
	uint32		xipCapacity;
	TransactionId *subxip;
	uint32		subxipCapacity;
} CostCache;

/*
 * Bumped when a transaction ends or a subtransaction rolls back. A rolled-back
 * subtransaction's rows vanish from the transaction's view although a later snapshot
 * may carry the same numbers (when another session's newer transaction ended first,
 * xmax does not move).
 */
static uint64 visibilityGeneration = 0;

/* The cache of the statement that called last; call sites of the same statement share it. */
static CostCache *sharedCache = NULL;

/* All cost rows of a (company, material), oldest first. */
static SPIPlanPtr readPlan = NULL;

static const char *const kReadRows =
	"SELECT c.data, c.custo_medio FROM talvo_mat.custo_medio_diario c"
	" WHERE c.codigo_empresa OPERATOR(pg_catalog.=) $1"
	"   AND c.codigo_material OPERATOR(pg_catalog.=) $2"
	" ORDER BY c.data";

static void
transactionEnded(XactEvent event, void *arg)
{
	(void) event;
	(void) arg;
	visibilityGeneration++;
}

static void
subtransactionEnded(SubXactEvent event, SubTransactionId mySubid, SubTransactionId parentSubid, void *arg)
{
	(void) mySubid;
	(void) parentSubid;
	(void) arg;
	if (event == SUBXACT_EVENT_ABORT_SUB)
		visibilityGeneration++;
}

void
_PG_init(void)
{
	RegisterXactCallback(transactionEnded, NULL);
	RegisterSubXactCallback(subtransactionEnded, NULL);
}

static void
forgetSharedCache(void *arg)
{
	if (sharedCache == arg)
		sharedCache = NULL;
}

static void
dropRows(CostCache *cache)
{
	HASHCTL		ctl;

	MemoryContextReset(cache->rowsContext);
	memset(&ctl, 0, sizeof(ctl));
	ctl.keysize = sizeof(CostKey);
	ctl.entrysize = sizeof(CostRows);
	ctl.hcxt = cache->rowsContext;
	cache->materials = hash_create("talvo_mat.custo_medio", 256, &ctl, HASH_ELEM | HASH_BLOBS | HASH_CONTEXT);
	cache->last = NULL;
	cache->bytes = 0;
}

static CostCache *
cacheFor(FmgrInfo *flinfo)
{
	CostCache  *cache = (CostCache *) flinfo->fn_extra;

	if (cache != NULL)
		return cache;
	if (sharedCache != NULL && sharedCache->owner == flinfo->fn_mcxt)
		cache = sharedCache;
	else
	{
		cache = MemoryContextAllocZero(flinfo->fn_mcxt, sizeof(CostCache));
		cache->owner = flinfo->fn_mcxt;
		cache->rowsContext = AllocSetContextCreate(flinfo->fn_mcxt, "talvo_mat.custo_medio",
												   ALLOCSET_DEFAULT_SIZES);
		cache->forget.func = forgetSharedCache;
		cache->forget.arg = cache;
		MemoryContextRegisterResetCallback(flinfo->fn_mcxt, &cache->forget);
		dropRows(cache);
		sharedCache = cache;
	}
	flinfo->fn_extra = cache;
	return cache;
}

static bool
sameIds(const TransactionId *a, const TransactionId *b, uint32 count)
{
	return count == 0 || memcmp(a, b, count * sizeof(TransactionId)) == 0;
}

static bool
readUnder(const CostCache *cache, Snapshot snapshot)
{
	return cache->valid && cache->generation == visibilityGeneration && cache->user == GetUserId() &&
		cache->xmin == snapshot->xmin && cache->xmax == snapshot->xmax && cache->curcid == snapshot->curcid &&
		cache->xcnt == snapshot->xcnt && cache->subxcnt == snapshot->subxcnt &&
		cache->suboverflowed == snapshot->suboverflowed &&
		cache->takenDuringRecovery == snapshot->takenDuringRecovery &&
		sameIds(cache->xip, snapshot->xip, snapshot->xcnt) &&
		sameIds(cache->subxip, snapshot->subxip, (uint32) Max(snapshot->subxcnt, 0));
}

static TransactionId *
copyIds(CostCache *cache, TransactionId *kept, uint32 *capacity, const TransactionId *ids, uint32 count)
{
	if (count > *capacity)
	{
		if (kept != NULL)
			pfree(kept);
		kept = MemoryContextAlloc(cache->owner, count * sizeof(TransactionId));
		*capacity = count;
	}
	if (count > 0)
		memcpy(kept, ids, count * sizeof(TransactionId));
	return kept;
}

static void
rememberSnapshot(CostCache *cache, Snapshot snapshot)
{
	cache->user = GetUserId();
	cache->generation = visibilityGeneration;
	cache->xmin = snapshot->xmin;
	cache->xmax = snapshot->xmax;
	cache->curcid = snapshot->curcid;
	cache->xcnt = snapshot->xcnt;
	cache->subxcnt = snapshot->subxcnt;
	cache->suboverflowed = snapshot->suboverflowed;
	cache->takenDuringRecovery = snapshot->takenDuringRecovery;
	cache->xip = copyIds(cache, cache->xip, &cache->xipCapacity, snapshot->xip, snapshot->xcnt);
	cache->subxip = copyIds(cache, cache->subxip, &cache->subxipCapacity, snapshot->subxip,
							(uint32) Max(snapshot->subxcnt, 0));
	cache->valid = true;
}

/* Reads the cost rows of a (company, material) under the active snapshot into rows. */
static void
readRows(CostCache *cache, CostRows *rows)
{
	Datum		args[2];
	int			rc;
	uint64		n;
	uint64		i;
	uint32		kept = 0;
	Size		valueBytes = 0;
	Size		blockBytes;
	char	   *block;
	Numeric    *costs;
	Timestamp  *dates;

	if (SPI_connect() != SPI_OK_CONNECT)
		elog(ERROR, "talvo_mat.custo_medio: SPI_connect failed");
	if (readPlan == NULL)
	{
		Oid			types[2] = {INT8OID, INT8OID};
		SPIPlanPtr	plan = SPI_prepare(kReadRows, 2, types);

		if (plan == NULL)
			elog(ERROR, "talvo_mat.custo_medio: %s", SPI_result_code_string(SPI_result));
		if (SPI_keepplan(plan) != 0)
			elog(ERROR, "talvo_mat.custo_medio: SPI_keepplan failed");
		readPlan = plan;
	}
	args[0] = Int64GetDatum(rows->key.company);
	args[1] = Int64GetDatum(rows->key.material);
	rc = SPI_execute_plan(readPlan, args, NULL, true, 0);
	if (rc != SPI_OK_SELECT)
		elog(ERROR, "talvo_mat.custo_medio: %s", SPI_result_code_string(rc));

	n = SPI_processed;
	if (n > MaxAllocSize / (sizeof(Timestamp) + sizeof(uint32) + sizeof(Numeric)))
		ereport(ERROR, (errcode(ERRCODE_PROGRAM_LIMIT_EXCEEDED),
						errmsg("talvo_mat.custo_medio: too many cost rows for material %lld of company %lld",
							   (long long) rows->key.material, (long long) rows->key.company)));
	costs = palloc(Max(n, 1) * sizeof(Numeric));
	dates = palloc(Max(n, 1) * sizeof(Timestamp));
	for (i = 0; i < n; i++)
	{
		HeapTuple	tuple = SPI_tuptable->vals[i];
		TupleDesc	desc = SPI_tuptable->tupdesc;
		bool		isnull;
		Datum		date = SPI_getbinval(tuple, desc, 1, &isnull);
		Datum		cost;

		/* A row without a date is never before the day (its comparison is null). */
		if (isnull)
			continue;
		cost = SPI_getbinval(tuple, desc, 2, &isnull);
		dates[kept] = DatumGetTimestamp(date);
		costs[kept] = isnull ? NULL : DatumGetNumeric(cost);
		if (costs[kept] != NULL)
			valueBytes += VARSIZE(costs[kept]);
		kept++;
	}

	blockBytes = kept * sizeof(Timestamp) + (kept + 1) * sizeof(uint32) + valueBytes;
	if (cache->bytes + blockBytes > KEPT_BYTES_LIMIT)
		dropRows(cache);
	block = MemoryContextAlloc(cache->rowsContext, blockBytes);
	cache->bytes += blockBytes;
	rows->count = kept;
	rows->dates = (Timestamp *) block;
	rows->offsets = (uint32 *) (block + kept * sizeof(Timestamp));
	rows->values = block + kept * sizeof(Timestamp) + (kept + 1) * sizeof(uint32);
	rows->offsets[0] = 0;
	for (i = 0; i < kept; i++)
	{
		uint32		size = costs[i] != NULL ? VARSIZE(costs[i]) : 0;

		rows->dates[i] = dates[i];
		if (size > 0)
			memcpy(rows->values + rows->offsets[i], costs[i], size);
		rows->offsets[i + 1] = rows->offsets[i] + size;
	}
	SPI_finish();
}

static CostRows *
rowsOf(CostCache *cache, int64 company, int64 material)
{
	CostKey		key;
	CostRows   *rows;
	CostRows	read;
	bool		found;

	if (cache->last != NULL && cache->last->key.company == company && cache->last->key.material == material)
		return cache->last;
	key.company = company;
	key.material = material;
	rows = hash_search(cache->materials, &key, HASH_FIND, NULL);
	if (rows == NULL)
	{
		/* Read first: a failed read leaves no entry behind (reading may also drop every kept row). */
		memset(&read, 0, sizeof(read));
		read.key = key;
		readRows(cache, &read);
		rows = hash_search(cache->materials, &key, HASH_ENTER, &found);
		*rows = read;
	}
	cache->last = rows;
	return rows;
}

/* date_trunc('day', t) + interval '1 day' */
static Timestamp
nextMidnight(Timestamp t)
{
	int64		day;
	Timestamp	next;
	Interval	oneDay;

	if (TIMESTAMP_NOT_FINITE(t))
		return t;
	day = t / USECS_PER_DAY;
	if (t % USECS_PER_DAY < 0)
		day--;
	next = (day + 1) * USECS_PER_DAY;
	if (IS_VALID_TIMESTAMP(next))
		return next;
	/* At the end of the range: the SQL definition's own functions, and their error. */
	oneDay.time = 0;
	oneDay.day = 1;
	oneDay.month = 0;
	return DatumGetTimestamp(DirectFunctionCall2(timestamp_pl_interval,
												 DirectFunctionCall2(timestamp_trunc, CStringGetTextDatum("day"),
																	 TimestampGetDatum(t)),
												 IntervalPGetDatum(&oneDay)));
}

static Datum
costBefore(const CostRows *rows, Timestamp bound)
{
	uint32		low = 0;
	uint32		high = rows->count;
	uint32		size;
	char	   *copy;

	while (low < high)
	{
		uint32		middle = low + (high - low) / 2;

		if (rows->dates[middle] < bound)
			low = middle + 1;
		else
			high = middle;
	}
	if (low == 0)
		return NumericGetDatum(int64_to_numeric(0));
	size = rows->offsets[low] - rows->offsets[low - 1];
	if (size == 0)
		return NumericGetDatum(int64_to_numeric(0));
	copy = palloc(size);
	memcpy(copy, rows->values + rows->offsets[low - 1], size);
	return PointerGetDatum(copy);
}

Datum
custo_medio(PG_FUNCTION_ARGS)
{
	int64		material = PG_GETARG_INT64(0);
	Timestamp	bound = nextMidnight(PG_GETARG_TIMESTAMP(1));
	int64		company = PG_GETARG_INT64(2);
	CostCache  *cache = cacheFor(fcinfo->flinfo);
	bool		pushed = false;
	Snapshot	snapshot;
	Datum		result;

	if (!ActiveSnapshotSet())
	{
		PushActiveSnapshot(GetTransactionSnapshot());
		pushed = true;
	}
	snapshot = GetActiveSnapshot();
	if (!readUnder(cache, snapshot))
	{
		dropRows(cache);
		cache->valid = false;
		if (snapshot->snapshot_type == SNAPSHOT_MVCC)
			rememberSnapshot(cache, snapshot);
	}
	result = costBefore(rowsOf(cache, company, material), bound);
	if (pushed)
		PopActiveSnapshot();
	PG_RETURN_DATUM(result);
}
