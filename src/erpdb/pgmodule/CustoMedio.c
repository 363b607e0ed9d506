/*
 * talvo_mat.custo_medio(bigint, timestamp, bigint) as a function of the PostgreSQL
 * server: the average unit cost of a material for a company on a date, that is the
 * cost of the latest daily cost row (talvo_mat.custo_medio_diario) dated before the
 * next day's midnight, 0 when there is none. The same answers as the SQL definition
 * of the stand-in (PostgresRoutines.cpp), without an executor started per call.
 *
 * The first call for a (company, material) reads its cost rows of a month from the day
 * asked (and the row in force before it) in date order with one query, a day outside
 * them a month more; calls answer by binary search. So a report reads the cost rows of
 * its period, not the material's whole history. The rows are kept per calling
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

/*
 * The cost rows of one (company, material) in date order: those in force on the days
 * whose next midnight lies from `from` to `until` (the row in force before `from`, then
 * every row dated before `until`), or all of them (`every`).
 */
typedef struct CostRows
{
	CostKey		key;			/* hash key: first */
	Timestamp	from;
	Timestamp	until;
	bool		every;
	bool		loaded;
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

/* The reads of a (company, material)'s cost rows, oldest first. */
enum Read { ReadAll, ReadInForce, ReadRange, ReadCount };
static SPIPlanPtr readPlans[ReadCount] = {NULL, NULL, NULL};

static const char *const kReads[ReadCount] = {
	/* every row */
	"SELECT c.data, c.custo_medio FROM talvo_mat.custo_medio_diario c"
	" WHERE c.codigo_empresa OPERATOR(pg_catalog.=) $1"
	"   AND c.codigo_material OPERATOR(pg_catalog.=) $2"
	" ORDER BY c.data",
	/* the row in force before $3, then every row dated before $4 */
	"SELECT c.data, c.custo_medio FROM talvo_mat.custo_medio_diario c"
	" WHERE c.codigo_empresa OPERATOR(pg_catalog.=) $1"
	"   AND c.codigo_material OPERATOR(pg_catalog.=) $2"
	"   AND c.data OPERATOR(pg_catalog.<) $4"
	"   AND c.data OPERATOR(pg_catalog.>=) COALESCE((SELECT pg_catalog.max(v.data)"
	"       FROM talvo_mat.custo_medio_diario v"
	"      WHERE v.codigo_empresa OPERATOR(pg_catalog.=) $1"
	"        AND v.codigo_material OPERATOR(pg_catalog.=) $2"
	"        AND v.data OPERATOR(pg_catalog.<) $3), $3)"
	" ORDER BY c.data",
	/* the rows dated from $3 to before $4 */
	"SELECT c.data, c.custo_medio FROM talvo_mat.custo_medio_diario c"
	" WHERE c.codigo_empresa OPERATOR(pg_catalog.=) $1"
	"   AND c.codigo_material OPERATOR(pg_catalog.=) $2"
	"   AND c.data OPERATOR(pg_catalog.>=) $3"
	"   AND c.data OPERATOR(pg_catalog.<) $4"
	" ORDER BY c.data",
};

/* How far a read reaches beyond the day asked. */
#define READ_AHEAD ((int64) 31 * USECS_PER_DAY)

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

static bool
shifted(Timestamp t, int64 by, Timestamp *out)
{
	if (TIMESTAMP_NOT_FINITE(t))
		return false;
	*out = t + by;
	return IS_VALID_TIMESTAMP(*out) && !TIMESTAMP_NOT_FINITE(*out);
}

static bool
covers(const CostRows *rows, Timestamp bound)
{
	return rows->every || (rows->loaded && rows->from <= bound && bound <= rows->until);
}

/*
 * Makes the rows cover the day whose next midnight is `bound`, reading under the active
 * snapshot: a month from it the first time, else a month beyond the rows on the side of
 * the day (or every row, at the ends of the timestamp range). The rows are written into
 * a new block with the ones kept; when the kept rows would pass the limit, every kept row
 * is dropped and only the day's month is read. Returns true when it dropped them.
 */
static bool
loadRows(CostCache *cache, CostRows *rows, Timestamp bound)
{
	Datum		args[4];
	int			rc;
	uint64		n;
	uint64		i;
	uint32		total = 0;
	uint32		kept = 0;
	uint32		old = 0;
	uint32		oldFirst = 0;
	Size		valueBytes = 0;
	Size		blockBytes;
	char	   *block;
	Numeric    *costs;
	Timestamp  *dates;
	enum Read	read;
	Timestamp	from = 0;
	Timestamp	until = 0;
	bool		append = false;
	bool		prepend = false;
	bool		dropped = false;

	if (!rows->loaded)
	{
		read = shifted(bound, READ_AHEAD, &until) ? ReadInForce : ReadAll;
		from = bound;
	}
	else if (bound > rows->until)
	{
		read = shifted(bound, READ_AHEAD, &until) ? ReadRange : ReadAll;
		from = rows->until;
		append = read == ReadRange;
	}
	else
	{
		read = shifted(bound, -READ_AHEAD, &from) ? ReadInForce : ReadAll;
		until = rows->from;
		prepend = read == ReadInForce;
	}

	if (SPI_connect() != SPI_OK_CONNECT)
		elog(ERROR, "talvo_mat.custo_medio: SPI_connect failed");
	if (readPlans[read] == NULL)
	{
		Oid			types[4] = {INT8OID, INT8OID, TIMESTAMPOID, TIMESTAMPOID};
		SPIPlanPtr	plan = SPI_prepare(kReads[read], read == ReadAll ? 2 : 4, types);

		if (plan == NULL)
			elog(ERROR, "talvo_mat.custo_medio: %s", SPI_result_code_string(SPI_result));
		if (SPI_keepplan(plan) != 0)
			elog(ERROR, "talvo_mat.custo_medio: SPI_keepplan failed");
		readPlans[read] = plan;
	}
	args[0] = Int64GetDatum(rows->key.company);
	args[1] = Int64GetDatum(rows->key.material);
	args[2] = TimestampGetDatum(from);
	args[3] = TimestampGetDatum(until);
	rc = SPI_execute_plan(readPlans[read], args, NULL, true, 0);
	if (rc != SPI_OK_SELECT)
		elog(ERROR, "talvo_mat.custo_medio: %s", SPI_result_code_string(rc));

	n = SPI_processed;
	if (append || prepend)
	{
		old = rows->count;
		/* The row in force before the old start is among the earlier rows read now. */
		if (prepend && old > 0 && rows->dates[0] < rows->from)
			oldFirst = 1;
	}
	if (n + old > MaxAllocSize / (sizeof(Timestamp) + sizeof(uint32) + sizeof(Numeric)))
		ereport(ERROR, (errcode(ERRCODE_PROGRAM_LIMIT_EXCEEDED),
						errmsg("talvo_mat.custo_medio: too many cost rows for material %lld of company %lld",
							   (long long) rows->key.material, (long long) rows->key.company)));
	costs = palloc(Max(n + old, 1) * sizeof(Numeric));
	dates = palloc(Max(n + old, 1) * sizeof(Timestamp));
	if (append)
		for (i = 0; i < old; i++)
		{
			uint32		size = rows->offsets[i + 1] - rows->offsets[i];

			dates[total] = rows->dates[i];
			costs[total] = size > 0 ? (Numeric) (rows->values + rows->offsets[i]) : NULL;
			total++;
		}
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
		dates[total] = DatumGetTimestamp(date);
		costs[total] = isnull ? NULL : DatumGetNumeric(cost);
		total++;
	}
	if (prepend)
		for (i = oldFirst; i < old; i++)
		{
			uint32		size = rows->offsets[i + 1] - rows->offsets[i];

			dates[total] = rows->dates[i];
			costs[total] = size > 0 ? (Numeric) (rows->values + rows->offsets[i]) : NULL;
			total++;
		}
	kept = total;
	for (i = 0; i < kept; i++)
		if (costs[i] != NULL)
			valueBytes += VARSIZE(costs[i]);

	blockBytes = kept * sizeof(Timestamp) + (kept + 1) * sizeof(uint32) + valueBytes;
	if (cache->bytes + blockBytes > KEPT_BYTES_LIMIT)
	{
		if (append || prepend)
		{
			/* The kept rows go: read the day's month alone. */
			CostKey		key = rows->key;

			SPI_finish();
			dropRows(cache);
			memset(rows, 0, sizeof(*rows));
			rows->key = key;
			loadRows(cache, rows, bound);
			return true;
		}
		dropRows(cache);
		dropped = true;
	}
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
	if (read == ReadAll)
		rows->every = true;
	else if (append)
		rows->until = until;
	else if (prepend)
		rows->from = from;
	else
	{
		rows->from = from;
		rows->until = until;
	}
	rows->loaded = true;
	SPI_finish();
	return dropped;
}

static CostRows *
rowsOf(CostCache *cache, int64 company, int64 material, Timestamp bound)
{
	CostKey		key;
	CostRows   *rows;
	CostRows	read;
	bool		found;

	if (cache->last != NULL && cache->last->key.company == company && cache->last->key.material == material &&
		covers(cache->last, bound))
		return cache->last;
	key.company = company;
	key.material = material;
	rows = hash_search(cache->materials, &key, HASH_FIND, NULL);
	if (rows == NULL || !covers(rows, bound))
	{
		/*
		 * Read into a copy first: a failed read leaves the entry as it was (reading may
		 * also drop every kept row, the entry's included).
		 */
		if (rows != NULL)
			read = *rows;
		else
		{
			memset(&read, 0, sizeof(read));
			read.key = key;
		}
		loadRows(cache, &read, bound);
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
	result = costBefore(rowsOf(cache, company, material, bound), bound);
	if (pushed)
		PopActiveSnapshot();
	PG_RETURN_DATUM(result);
}
